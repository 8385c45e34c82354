#include "io/buffered_file_writer.h"

#include <utility>

namespace tesk {

BufferedFileWriter::BufferedFileWriter(RandomAccessFile& file, std::int64_t flushThreshold)
    : file_(file),
      flushThreshold_(flushThreshold) {}

Future<void> BufferedFileWriter::write(std::span<const std::uint8_t> bytes) {
  if (append(bytes)) return flush();
  return Future<void>::ready();
}

bool BufferedFileWriter::append(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  return pendingBytes() >= flushThreshold_;
}

Future<void> BufferedFileWriter::flush() {
  if (pending_.empty()) co_return;
  // The bytes being written live in this frame; new ones may gather in
  // pending_ meanwhile.
  std::vector<std::uint8_t> out = std::exchange(pending_, std::vector<std::uint8_t>());
  co_await file_.write(out);
  // Hand the storage back for the next round unless new bytes arrived.
  if (pending_.empty() && pending_.capacity() < out.capacity()) {
    out.clear();
    pending_.swap(out);
  }
}

}  // namespace tesk
