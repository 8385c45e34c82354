#pragma once

#include "tesk/binary/type_ids.h"
#include "tesk/registry/type_adapter.h"

namespace tesk {

// Type 17: an integer of any size. Payload: the length of its decimal text
// (1 byte), then the text, one byte per character.
class BigIntAdapter : public TypeAdapter {
 public:
  static constexpr int kTypeId = type_id::kBigInt;
  // The length byte limits the text.
  static constexpr std::size_t kMaxTextLength = 255;

  int typeId() const override { return kTypeId; }
  Value read(BinaryReader& reader) const override;
  // Raises TeskError for a number whose text is longer than 255 characters.
  void write(BinaryWriter& writer, const Value& value) const override;
};

}  // namespace tesk
