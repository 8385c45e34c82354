#pragma once

#include <cstdint>
#include <string>

#include "tesk/binary/key.h"
#include "tesk/binary/value.h"

namespace tesk {

// Reads values in the box file format from a byte array, under a limit that
// no read may pass. Every read of n bytes that would cross the limit raises
// std::out_of_range("Not enough bytes available.") and leaves the position
// where it was. Type adapters read their payloads through this interface.
class BinaryReader {
 public:
  virtual ~BinaryReader() = default;

  // Bytes left before the limit.
  virtual std::size_t availableBytes() const = 0;

  virtual std::uint8_t readByte() = 0;
  virtual std::uint32_t readUint32() = 0;
  // A stored double, truncated toward zero.
  virtual std::int64_t readInt() = 0;
  virtual double readDouble() = 0;
  virtual bool readBool() = 0;
  // A 4-byte byte count, then that many bytes of UTF-8.
  virtual std::string readString() = 0;
  // `byteCount` bytes of UTF-8, with no count in front.
  virtual std::string readString(std::size_t byteCount) = 0;
  virtual Bytes readByteList() = 0;
  virtual IntList readIntList() = 0;
  virtual DoubleList readDoubleList() = 0;
  virtual BoolList readBoolList() = 0;
  virtual StringList readStringList() = 0;
  virtual List readList() = 0;
  virtual ValueMap readMap() = 0;
  virtual TeskListPtr readTeskList() = 0;
  virtual Key readKey() = 0;
  // A type byte and its payload.
  virtual Value read() = 0;
};

}  // namespace tesk
