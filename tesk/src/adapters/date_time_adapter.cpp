/*
 * Stores a date-time as bare milliseconds: a DateTime written here loses its UTC flag and reads
 * back as a DateTimeWithoutTZ.
 */
#include "adapters/date_time_adapter.h"

#include "adapters/date_time_range.h"
#include "tesk/tesk_error.h"

namespace tesk {

Value DateTimeAdapter::read(BinaryReader& reader) const {
  const std::int64_t milliseconds = readDateTimeMilliseconds(reader);
  return DateTimeWithoutTZ::fromMilliseconds(milliseconds);
}

void DateTimeAdapter::write(BinaryWriter& writer, const Value& value) const {
  std::int64_t milliseconds;
  if (const auto* local = value.getIf<DateTimeWithoutTZ>()) {
    milliseconds = local->millisecondsSinceEpoch();
  } else if (const auto* dateTime = value.getIf<DateTime>()) {
    milliseconds = dateTime->millisecondsSinceEpoch();
  } else {
    throw TeskError("DateTimeAdapter cannot write a value of type " + value.typeName() + ".");
  }
  // Must precede writeInt: 8640000000000001 is refused with nothing written, since
  // readDateTimeMilliseconds would reject it later.
  requireWritableDateTime(milliseconds);
  writer.writeInt(milliseconds);
}

}  // namespace tesk
