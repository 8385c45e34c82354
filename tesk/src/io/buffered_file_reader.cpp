/*
 * Refills the reader's single buffer: unconsumed bytes go to the front, one read appends behind
 * them, and the counters that the inline accessors rely on are updated.
 */
#include "io/buffered_file_reader.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "tesk/tesk_error.h"

namespace tesk {

BufferedFileReader::BufferedFileReader(RandomAccessFile& file, std::size_t bufferSize)
    : file_(file),
      buffer_(bufferSize) {}

Future<std::int64_t> BufferedFileReader::loadBytes(std::int64_t n) {
  const std::int64_t available = remaining();
  if (available >= n) co_return available;

  // Here n exceeds available, which is never negative, so the cast to unsigned keeps its value.
  if (static_cast<std::uint64_t>(n) > std::numeric_limits<std::size_t>::max() / 2) {
    throw std::length_error("BufferedFileReader: request too large");
  }
  const auto request = static_cast<std::size_t>(n);
  const auto kept = static_cast<std::size_t>(available);
  if (buffer_.size() < request) {
    ByteBuffer larger(request);
    if (kept > 0) std::memcpy(larger.data(), buffer_.data() + cursor_, kept);
    buffer_ = std::move(larger);
  } else if (kept > 0 && cursor_ > 0) {
    // The ranges overlap when kept exceeds cursor_, as with 100 bytes kept at cursor 10, hence
    // memmove.
    std::memmove(buffer_.data(), buffer_.data() + cursor_, kept);
  }
  // From here the buffer is consistent even if the read fails.
  cursor_ = 0;
  validBytes_ = available;

  std::size_t read = co_await file_.readInto(buffer_.data() + kept, buffer_.size() - kept);
  validBytes_ = available + static_cast<std::int64_t>(read);
  // Only new bytes count, so offset() is the same before and after a load.
  bytesRead_ += static_cast<std::int64_t>(read);
  co_return validBytes_;
}

void BufferedFileReader::_notBuffered() { throw std::out_of_range(kNotEnoughBytes); }

}  // namespace tesk
