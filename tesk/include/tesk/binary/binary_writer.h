#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tesk/binary/key.h"
#include "tesk/binary/value.h"

namespace tesk {

// Appends values in the box file format. Type adapters write their payloads
// through this interface.
class BinaryWriter {
 public:
  virtual ~BinaryWriter() = default;

  // The low 8 bits of `byte`.
  virtual void writeByte(int byte) = 0;
  virtual void writeUint32(std::uint32_t value) = 0;
  // The integer as the nearest double.
  virtual void writeInt(std::int64_t value) = 0;
  virtual void writeDouble(double value) = 0;
  virtual void writeBool(bool value) = 0;
  // The UTF-8 bytes of `text`, after a 4-byte byte count when
  // `writeByteCount` is true.
  virtual void writeString(std::string_view text, bool writeByteCount = true) = 0;
  virtual void writeByteList(std::span<const std::uint8_t> bytes) = 0;
  virtual void writeIntList(std::span<const std::int64_t> list) = 0;
  virtual void writeDoubleList(std::span<const double> list) = 0;
  virtual void writeBoolList(const std::vector<bool>& list) = 0;
  virtual void writeStringList(const std::vector<std::string>& list) = 0;
  virtual void writeList(const std::vector<Value>& list) = 0;
  virtual void writeMap(const ValueMap& map) = 0;
  virtual void writeTeskList(const TeskListImpl& list) = 0;
  virtual void writeKey(const Key& key) = 0;
  // A type byte and its payload.
  virtual void write(const Value& value) = 0;
};

}  // namespace tesk
