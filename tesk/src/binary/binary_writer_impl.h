#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "binary/frame.h"
#include "tesk/binary/binary_writer.h"
#include "tesk/registry/type_registry.h"

namespace tesk {

// Encodes values and frames into one growing buffer. Before each append of
// n bytes that does not fit, the buffer is replaced by one of the smallest
// power-of-two size not below 2 * (position + n).
//
// Everything the writer accepts can be read back: values the format cannot
// hold (integers that round to 2^63, text that is not UTF-8, counts past
// 4294967295, keys outside the key limits, nesting past kMaxNestingDepth)
// raise TeskError instead. After an error the writer holds a partial
// encoding and is to be dropped.
class BinaryWriterImpl final : public BinaryWriter {
 public:
  explicit BinaryWriterImpl(const TypeRegistry& registry, std::size_t initialCapacity = 4096);

  void writeByte(int byte) override;
  void writeUint32(std::uint32_t value) override;
  void writeInt(std::int64_t value) override;
  void writeDouble(double value) override;
  void writeBool(bool value) override;
  void writeString(std::string_view text, bool writeByteCount = true) override;
  void writeByteList(std::span<const std::uint8_t> bytes) override;
  void writeIntList(std::span<const std::int64_t> list) override;
  void writeDoubleList(std::span<const double> list) override;
  void writeBoolList(const std::vector<bool>& list) override;
  void writeStringList(const std::vector<std::string>& list) override;
  void writeList(const std::vector<Value>& list) override;
  void writeMap(const ValueMap& map) override;
  void writeTeskList(const TeskListImpl& list) override;
  void writeKey(const Key& key) override;
  void write(const Value& value) override;

  // Appends the bytes of the key's frame (length, key, value unless
  // deleted, checksum) and returns its length. The frame itself is not
  // changed.
  std::int64_t writeFrame(const Key& key, const Frame& frame);
  std::int64_t writeFrame(const KeyedFrame& frame) { return writeFrame(frame.key, *frame); }

  // The bytes written so far, without copying; valid until the next append.
  std::span<const std::uint8_t> toBytes() const noexcept { return {buffer_.get(), position_}; }
  std::size_t position() const noexcept { return position_; }
  // Starts over at position 0, keeping the buffer (also after an error).
  void clear() noexcept { rewind(0); }
  // Drops everything written after `position` (not beyond the current
  // position), also a partial encoding that an error left.
  void rewind(std::size_t position) noexcept {
    if (position < position_) position_ = position;
    depth_ = 0;
  }
  std::size_t capacity() const noexcept { return capacity_; }

 private:
  void _ensure(std::size_t byteCount) {
    if (capacity_ - position_ < byteCount) _increaseBufferSize(byteCount);
  }
  void _increaseBufferSize(std::size_t byteCount);
  void _writeCount(std::size_t count);
  void _writeRaw(const void* bytes, std::size_t byteCount);
  static void _checkInt(std::int64_t value);

  const TypeRegistry& registry_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t position_ = 0;
  int depth_ = 0;
};

}  // namespace tesk
