#pragma once

#include "tesk/binary/type_ids.h"
#include "tesk/registry/type_adapter.h"

namespace tesk {

// Type 16: a date-time without time zone. Payload: the milliseconds since
// the epoch as an integer (8 bytes); it reads back as a local
// DateTimeWithoutTZ.
class DateTimeAdapter : public TypeAdapter {
 public:
  static constexpr int kTypeId = type_id::kDateTimeWithoutTZ;

  int typeId() const override { return kTypeId; }
  Value read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Value& value) const override;
};

}  // namespace tesk
