#pragma once

#include "tesk/binary/binary_reader.h"
#include "tesk/binary/binary_writer.h"
#include "tesk/binary/value.h"

namespace tesk {

// Encodes and decodes the values of one type that is none of the built-in
// kinds. Its type id is the type byte that marks those values in a box file.
class TypeAdapter {
 public:
  virtual ~TypeAdapter() = default;

  virtual int typeId() const = 0;
  // Reads the payload that follows the type byte.
  virtual Value read(BinaryReader& reader) const = 0;
  // Writes the payload of `value`, without the type byte.
  virtual void write(BinaryWriter& writer, const Value& value) const = 0;
};

}  // namespace tesk
