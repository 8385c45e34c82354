#pragma once

// Reads a file sequentially through one reusable buffer. The user asks for
// at least n bytes with loadBytes, then consumes them with skipBytes or
// viewBytes, which copy nothing.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tesk/async/future.h"
#include "tesk/platform/byte_buffer.h"
#include "tesk/platform/file_system.h"

namespace tesk {

class BufferedFileReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64000;

  // Reads from `file` at its current position; `file` must outlive the
  // reader, which never closes it.
  explicit BufferedFileReader(RandomAccessFile& file, std::size_t bufferSize = kDefaultBufferSize);
  BufferedFileReader(const BufferedFileReader&) = delete;
  BufferedFileReader& operator=(const BufferedFileReader&) = delete;

  // Makes at least `n` bytes available after the cursor if the file has
  // them and returns how many are available now. Reads nothing when enough
  // are buffered; otherwise moves the unconsumed bytes to the front of the
  // buffer (of exactly `n` bytes, replacing the old one, if it is smaller)
  // and fills the rest of it with one read. A result below `n` means the
  // file ended.
  Future<std::int64_t> loadBytes(std::int64_t n);
  // Consumes `n` buffered bytes. std::out_of_range when fewer are buffered.
  void skipBytes(std::int64_t n) {
    _requireBuffered(n);
    cursor_ += n;
  }
  // The next `n` buffered bytes, consumed; valid until the next loadBytes.
  // std::out_of_range when fewer are buffered.
  std::span<const std::uint8_t> viewBytes(std::int64_t n) {
    std::span<const std::uint8_t> view = peekBytes(n);
    cursor_ += n;
    return view;
  }
  // The next `n` buffered bytes, left unconsumed; valid until the next
  // loadBytes. std::out_of_range when fewer are buffered.
  std::span<const std::uint8_t> peekBytes(std::int64_t n) const {
    _requireBuffered(n);
    return {buffer_.data() + cursor_, static_cast<std::size_t>(n)};
  }

  // Bytes buffered and not yet consumed.
  std::int64_t remaining() const { return validBytes_ - cursor_; }
  // Offset of the next byte to consume, counted from where the file's
  // position stood when the reader was made.
  std::int64_t offset() const { return bytesRead_ - remaining(); }
  std::size_t bufferSize() const { return buffer_.size(); }

 private:
  void _requireBuffered(std::int64_t n) const {
    if (n < 0 || n > remaining()) _notBuffered();
  }
  [[noreturn]] static void _notBuffered();

  RandomAccessFile& file_;
  ByteBuffer buffer_;
  std::int64_t validBytes_ = 0;
  std::int64_t cursor_ = 0;
  std::int64_t bytesRead_ = 0;
};

}  // namespace tesk
