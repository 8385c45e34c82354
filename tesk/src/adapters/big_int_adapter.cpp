/*
 * Stores a big integer as a length byte followed by its decimal text, so 1234 takes five bytes;
 * write checks type and length before its first byte.
 */
#include "adapters/big_int_adapter.h"

#include <string>

#include "tesk/tesk_error.h"

namespace tesk {

Value BigIntAdapter::read(BinaryReader& reader) const {
  const std::size_t length = reader.readByte();
  return BigInt::parse(reader.readString(length));
}

void BigIntAdapter::write(BinaryWriter& writer, const Value& value) const {
  const auto* number = value.getIf<BigInt>();
  if (number == nullptr) {
    throw TeskError("BigIntAdapter cannot write a value of type " + value.typeName() + ".");
  }
  const std::string& text = number->toString();
  if (text.size() > kMaxTextLength) {
    throw TeskError("Cannot write a big integer of " + std::to_string(text.size()) +
                    " characters: its decimal text can have at most 255.");
  }
  // The check above leaves at most 255, so the size fits the byte.
  writer.writeByte(static_cast<int>(text.size()));
  writer.writeString(text, false);
}

}  // namespace tesk
