#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::server {

// Text buffers kept for reuse between requests. A download answer runs to hundreds of
// kilobytes; taking fresh memory for each one means fresh pages from the kernel and a page
// fault for every 4 KB written, which costs more than reading the records from the database.
// A kept buffer stays mapped. The pool keeps at most `max_idle` buffers, none larger than
// `max_kept_bytes`, so one huge answer does not pin its memory for good; when it is full, a
// buffer coming back takes the place of the smallest kept one if it is larger.
class BufferPool {
 public:
  // Returns to the pool when the last copy is dropped, so a response can hold it while it is
  // being sent. The pool must outlive every buffer it handed out.
  using Buffer = std::shared_ptr<std::string>;

  BufferPool(std::size_t max_idle, std::size_t max_kept_bytes);
  ~BufferPool();
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  // An empty buffer: the smallest kept one that holds `at_least` bytes, else a new one (kept
  // buffers too small for this are left for requests they fit).
  Buffer take(std::size_t at_least = 0);

  std::size_t idle() const;

 private:
  void give_back(std::string* buffer);

  const std::size_t max_idle_;
  const std::size_t max_kept_bytes_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<std::string>> idle_;
};

}  // namespace velmora::server
