#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer_pool.hpp"
#include "sync_domains.hpp"

namespace velmora::server {

// Answer text as pieces to be sent one after another; pieces are never empty.
struct AnswerText {
  // A piece's text starts `from` bytes into its buffer.
  struct Piece {
    BufferPool::Buffer buffer;
    std::size_t from = 0;

    std::string_view text() const { return std::string_view(*buffer).substr(from); }
  };
  std::vector<Piece> pieces;
  std::size_t size = 0;

  std::string joined() const;
};

// The whole answer of a download, envelope included, as JSON text: its `data` holds every
// collection of the domain (empty when nothing changed), `last_sync_timestamp`, `sync_time` for
// the "sync" domain and `has_more` for a limited page. Stored records are spliced in as stored,
// unparsed: answers run to tens of megabytes, and parsing and writing them again would cost
// many times the database read.
//
// Records arrive in change order, collections mixed; each goes to its collection's pieces of at
// most `piece_bytes`. Every piece is a write of its own to the connection, and a write (a
// system call, the network stack, waking the reader) costs more than copying a page of records
// once. So when all records are of one collection and fit one piece (the usual answer: a page
// of a paged download, or the few changes since the last sync) the answer is finished inside
// that piece, as each collection's first piece starts with room for all that can go before it.
// Other answers of up to `join_bytes` are copied into one piece at the end; larger ones go out
// piece by piece.
class DownloadAnswer {
 public:
  // The most a piece's buffer holds: its records and, in a first piece, the text around them.
  // The buffer pool keeps buffers of up to this size.
  static constexpr std::size_t kBufferBytes = 1024 * 1024;
  static constexpr std::size_t kPieceBytes = kBufferBytes - 16 * 1024;
  static constexpr std::size_t kJoinBytes = kBufferBytes;

  DownloadAnswer(const SyncDomain& domain, BufferPool& buffers,
                 std::size_t piece_bytes = kPieceBytes, std::size_t join_bytes = kJoinBytes);

  // Adds one stored record (a JSON object as text) to its collection, which must be one of the
  // domain's.
  void add(std::string_view collection, std::string_view record);

  // The finished text. `has_more` is given for a limited page only.
  AnswerText finish(std::int64_t cursor, std::optional<std::int64_t> sync_time,
                    std::optional<bool> has_more);

 private:
  std::size_t index_of(std::string_view collection);
  BufferPool::Buffer new_piece(std::size_t capacity);
  // The envelope's head and every collection's key up to and including collection `index`'s.
  std::string text_before(std::size_t index) const;
  AnswerText finish_in_place(std::size_t index, std::string_view tail, std::size_t size);

  const SyncDomain& domain_;
  BufferPool& buffers_;
  const std::size_t piece_bytes_;
  const std::size_t join_bytes_;
  const std::size_t head_room_;                         // the longest text_before of the domain
  CollectionLookup collections_;                        // of the domain
  std::vector<std::vector<BufferPool::Buffer>> parts_;  // per collection of the domain
  std::size_t records_size_ = 0;
};

}  // namespace velmora::server
