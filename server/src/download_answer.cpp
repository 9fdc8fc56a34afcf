#include "download_answer.hpp"

#include <algorithm>
#include <stdexcept>

namespace velmora::server {

std::string AnswerText::joined() const {
  std::string text;
  text.reserve(size);
  for (const auto& piece : pieces) text += *piece;
  return text;
}

DownloadAnswer::DownloadAnswer(const SyncDomain& domain, BufferPool& buffers,
                               std::size_t piece_bytes, std::size_t join_bytes)
    : domain_(domain),
      buffers_(buffers),
      piece_bytes_(std::max<std::size_t>(1, piece_bytes)),
      join_bytes_(join_bytes),
      parts_(domain.collections.size()) {}

std::size_t DownloadAnswer::index_of(std::string_view collection) {
  if (last_index_ < domain_.collections.size() && domain_.collections[last_index_] == collection) {
    return last_index_;
  }
  for (std::size_t i = 0; i < domain_.collections.size(); ++i) {
    if (domain_.collections[i] == collection) return last_index_ = i;
  }
  throw std::logic_error("record of collection " + std::string(collection) +
                         " in a download of domain " + domain_.name);
}

BufferPool::Buffer DownloadAnswer::new_piece(std::size_t at_least, std::size_t may_grow_to) {
  // Room for no more than needed: most answers are a few kilobytes, and a kept buffer keeps
  // its size. But a kept buffer that already has room to grow into is preferred, as growing
  // moves the text into fresh memory.
  BufferPool::Buffer piece = buffers_.take(std::max(at_least, may_grow_to));
  piece->reserve(at_least);
  return piece;
}

void DownloadAnswer::add(std::string_view collection, std::string_view record) {
  std::vector<BufferPool::Buffer>& part = parts_[index_of(collection)];
  const bool first = part.empty();
  const std::size_t needed = record.size() + (first ? 0 : 1);
  if (first || part.back()->size() + needed > piece_bytes_) {
    part.push_back(new_piece(needed, piece_bytes_));
  }
  if (!first) *part.back() += ',';
  *part.back() += record;
  records_size_ += needed;
}

AnswerText DownloadAnswer::finish(std::int64_t cursor, std::optional<std::int64_t> sync_time,
                                  std::optional<bool> has_more) {
  std::string tail = "\"last_sync_timestamp\":" + std::to_string(cursor);
  if (sync_time) tail += ",\"sync_time\":" + std::to_string(*sync_time);
  if (has_more) tail += std::string(",\"has_more\":") + (*has_more ? "true" : "false");
  tail += "}}";
  constexpr std::string_view kHead = R"({"success":true,"message":"","data":{)";
  std::size_t size = kHead.size() + records_size_ + tail.size();
  for (const std::string& collection : domain_.collections) size += collection.size() + 6;

  AnswerText text;
  text.size = size;
  const bool joined = size <= join_bytes_;
  BufferPool::Buffer glue = new_piece(joined ? size : 0);
  *glue += kHead;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    *glue += '"';
    *glue += domain_.collections[i];  // fixed key names, no escaping needed
    *glue += "\":[";
    for (BufferPool::Buffer& piece : parts_[i]) {
      if (joined) {
        *glue += *piece;
        continue;
      }
      if (!glue->empty()) {
        text.pieces.push_back(std::move(glue));
        glue = buffers_.take();
      }
      text.pieces.push_back(std::move(piece));
    }
    parts_[i].clear();  // joined pieces go back to the pool now rather than with the answer
    *glue += "],";
  }
  *glue += tail;
  text.pieces.push_back(std::move(glue));
  return text;
}

}  // namespace velmora::server
