#pragma once

#include "tesk/binary/type_ids.h"
#include "tesk/registry/type_adapter.h"

namespace tesk {

// Type 18: a date-time with its UTC flag. Payload: the milliseconds since
// the epoch as an integer (8 bytes), then the UTC flag (1 byte). Registered
// for every date-time; a DateTimeWithoutTZ that reaches it is written as a
// local time.
class DateTimeWithTimezoneAdapter : public TypeAdapter {
 public:
  static constexpr int kTypeId = type_id::kDateTime;

  int typeId() const override { return kTypeId; }
  Value read(BinaryReader& reader) const override;
  void write(BinaryWriter& writer, const Value& value) const override;
};

}  // namespace tesk
