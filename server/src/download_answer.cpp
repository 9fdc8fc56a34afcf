#include "download_answer.hpp"

#include <algorithm>
#include <stdexcept>

namespace velmora::server {
namespace {

constexpr std::string_view kHead = R"({"success":true,"message":"","data":{)";
// The longest tail: the cursor, the sync time and the paging flag, at 20 digits a number.
constexpr std::size_t kTailRoom = 128;

// A collection's key and brackets in the answer: "name":[ and ],
std::size_t key_bytes(const std::string& collection) { return collection.size() + 6; }

std::size_t longest_head(const SyncDomain& domain) {
  std::size_t bytes = kHead.size();
  for (const std::string& collection : domain.collections) bytes += key_bytes(collection);
  return bytes;
}

void add_key(std::string& text, const std::string& collection) {
  text += '"';
  text += collection;  // fixed key names, no escaping needed
  text += "\":[";
}

}  // namespace

std::string AnswerText::joined() const {
  std::string text;
  text.reserve(size);
  for (const Piece& piece : pieces) text += piece.text();
  return text;
}

DownloadAnswer::DownloadAnswer(const SyncDomain& domain, BufferPool& buffers,
                               std::size_t piece_bytes, std::size_t join_bytes)
    : domain_(domain),
      buffers_(buffers),
      piece_bytes_(std::max<std::size_t>(1, piece_bytes)),
      join_bytes_(join_bytes),
      head_room_(longest_head(domain)),
      collections_(domain.collections),
      parts_(domain.collections.size()) {}

std::size_t DownloadAnswer::index_of(std::string_view collection) {
  if (const auto index = collections_.find(collection)) return *index;
  throw std::logic_error("record of collection " + std::string(collection) +
                         " in a download of domain " + domain_.name);
}

BufferPool::Buffer DownloadAnswer::new_piece(std::size_t capacity) {
  // The whole capacity at once: growing would move the text into fresh memory, page by page.
  // Reserving touches no page; only what is written takes memory.
  BufferPool::Buffer piece = buffers_.take(capacity);
  piece->reserve(capacity);
  return piece;
}

void DownloadAnswer::add(std::string_view collection, std::string_view record) {
  std::vector<BufferPool::Buffer>& part = parts_[index_of(collection)];
  if (part.empty()) {
    // Room before the records for the head, and after them for the rest of the answer: the
    // keys of the collections after this one and the tail.
    part.push_back(new_piece(head_room_ + piece_bytes_ + head_room_ + kTailRoom));
    part.back()->append(head_room_, ' ');
    *part.back() += record;
    records_size_ += record.size();
    return;
  }
  const std::size_t records_in_piece = part.back()->size() - (part.size() == 1 ? head_room_ : 0);
  if (records_in_piece + 1 + record.size() > piece_bytes_) {
    part.push_back(new_piece(piece_bytes_));
  }
  *part.back() += ',';
  *part.back() += record;
  records_size_ += 1 + record.size();
}

std::string DownloadAnswer::text_before(std::size_t index) const {
  std::string text(kHead);
  for (std::size_t i = 0; i < index; ++i) {
    add_key(text, domain_.collections[i]);
    text += "],";
  }
  add_key(text, domain_.collections[index]);
  return text;
}

AnswerText DownloadAnswer::finish_in_place(std::size_t index, std::string_view tail,
                                           std::size_t size) {
  BufferPool::Buffer piece = std::move(parts_[index].front());
  parts_[index].clear();
  const std::string before = text_before(index);
  const std::size_t from = head_room_ - before.size();
  piece->replace(from, before.size(), before);
  *piece += "],";
  for (std::size_t i = index + 1; i < domain_.collections.size(); ++i) {
    add_key(*piece, domain_.collections[i]);
    *piece += "],";
  }
  *piece += tail;
  AnswerText text;
  text.size = size;
  text.pieces.push_back({std::move(piece), from});
  return text;
}

AnswerText DownloadAnswer::finish(std::int64_t cursor, std::optional<std::int64_t> sync_time,
                                  std::optional<bool> has_more) {
  std::string tail = "\"last_sync_timestamp\":" + std::to_string(cursor);
  if (sync_time) tail += ",\"sync_time\":" + std::to_string(*sync_time);
  if (has_more) tail += std::string(",\"has_more\":") + (*has_more ? "true" : "false");
  tail += "}}";
  std::size_t size = kHead.size() + records_size_ + tail.size();
  for (const std::string& collection : domain_.collections) size += key_bytes(collection);

  std::size_t collections_with_records = 0;
  std::size_t last_with_records = 0;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    if (parts_[i].empty()) continue;
    ++collections_with_records;
    last_with_records = i;
  }
  if (collections_with_records == 1 && parts_[last_with_records].size() == 1) {
    return finish_in_place(last_with_records, tail, size);
  }

  AnswerText text;
  text.size = size;
  const bool joined = size <= join_bytes_;
  BufferPool::Buffer glue = new_piece(joined ? size : 0);
  *glue += kHead;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    add_key(*glue, domain_.collections[i]);
    for (std::size_t j = 0; j < parts_[i].size(); ++j) {
      BufferPool::Buffer& piece = parts_[i][j];
      const std::size_t from = j == 0 ? head_room_ : 0;
      if (joined) {
        *glue += std::string_view(*piece).substr(from);
        continue;
      }
      if (!glue->empty()) {
        text.pieces.push_back({std::move(glue), 0});
        glue = buffers_.take();
      }
      text.pieces.push_back({std::move(piece), from});
    }
    parts_[i].clear();  // joined pieces go back to the pool now rather than with the answer
    *glue += "],";
  }
  *glue += tail;
  text.pieces.push_back({std::move(glue), 0});
  return text;
}

}  // namespace velmora::server
