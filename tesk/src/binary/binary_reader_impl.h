#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "binary/frame.h"
#include "tesk/binary/binary_reader.h"
#include "tesk/registry/type_registry.h"
#include "tesk/tesk_error.h"

namespace tesk {

// Reads values and frames in place from a byte array that it neither copies
// nor changes; the array must outlive the reader. Only byte arrays and the
// text of strings are copied out.
class BinaryReaderImpl final : public BinaryReader {
 public:
  BinaryReaderImpl(std::span<const std::uint8_t> data, const TypeRegistry& registry);

  std::size_t position() const noexcept { return position_; }
  std::size_t limit() const noexcept { return limit_; }
  std::size_t availableBytes() const override { return limit_ - position_; }

  std::uint8_t readByte() override;
  std::uint32_t readUint32() override;
  // Raises TeskError when the stored double is not finite or has no 64-bit
  // integer part (from -2^63 to just below 2^63).
  std::int64_t readInt() override;
  double readDouble() override;
  bool readBool() override;
  std::string readString() override;
  std::string readString(std::size_t byteCount) override;
  Bytes readByteList() override;
  IntList readIntList() override;
  DoubleList readDoubleList() override;
  BoolList readBoolList() override;
  StringList readStringList() override;
  List readList() override;
  ValueMap readMap() override;
  TeskListPtr readTeskList() override;
  Key readKey() override;
  Value read() override;

  // The frame that starts at the reader's position with its key, or a null
  // frame when the bytes there hold no whole frame with a matching
  // checksum. `frameStart` becomes the frame's offset. Defects inside a
  // frame whose checksum matches raise errors.
  KeyedFrame readFrame(std::int64_t frameStart);
  // readFrame for a frame whose length field and checksum are known to be
  // good (a first pass over the file checked them): decodes it without
  // computing the checksum again. With `keyChecked` the first pass also
  // found its key well formed (an integer, or a string of well-formed UTF-8
  // inside the frame), which is then not checked again.
  KeyedFrame readCheckedFrame(std::int64_t frameStart, bool keyChecked = false);
  // readCheckedFrame with `keyChecked` for a reader that already holds the
  // key: the frame alone, its key skipped.
  FramePtr readCheckedFrameValue(std::int64_t frameStart);
  // readCheckedFrameValue of the frame whose bytes are `frame`, at
  // `frameStart` in the file. A byte array or string small enough to lie in
  // place in the frame, the common value of a box, is taken straight from
  // the bytes, without a reader.
  static FramePtr decodeCheckedFrame(std::span<const std::uint8_t> frame, std::int64_t frameStart,
                                     const TypeRegistry& registry);

  // Lets the next reads see only `byteCount` more bytes.
  void _limitAvailableBytes(std::size_t byteCount);
  // Lets reads run to the end of the data again.
  void _resetLimit() noexcept { limit_ = dataLength_; }

 private:
  void _require(std::size_t byteCount) const {
    if (limit_ - position_ < byteCount) throw std::out_of_range(kNotEnoughBytes);
  }
  // Checks that `count` elements of `width` bytes each lie before the limit.
  void _requireElements(std::uint64_t count, std::size_t width) const;
  std::string _readUtf8(std::size_t byteCount);
  // The frame from after its key on, its length field read and the limit
  // set to its end: the value, the frame's length and offset, and the
  // position moved past its checksum.
  FramePtr _readFrameRest(std::uint32_t length, std::int64_t frameStart);
  // A key that readKey would take, without its checks.
  Key _readCheckedKey();
  // The checked UTF-8 text in place, valid as long as the data.
  std::string_view _readUtf8View(std::size_t byteCount);
  // Reads a byte array or a string (type, count, bytes) of at most
  // Frame::kInlineLimit bytes that lies wholly before the limit, checking
  // the text's UTF-8, and gives its bytes and whether they are text. Reads nothing and returns false
  // for any other value.
  bool _readSmallBytesOrText(std::span<const std::uint8_t>& bytes, bool& text);
  std::int64_t _toInt(double stored) const;

  const std::uint8_t* data_;
  std::size_t dataLength_;
  const TypeRegistry& registry_;
  std::size_t limit_;
  std::size_t position_ = 0;
  int depth_ = 0;
};

}  // namespace tesk
