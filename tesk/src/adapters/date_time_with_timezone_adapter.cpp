/*
 * Stores a date-time as milliseconds plus a UTC flag, so both the moment and its UTC or local form
 * survive the round trip.
 */
#include "adapters/date_time_with_timezone_adapter.h"

#include "adapters/date_time_range.h"
#include "tesk/tesk_error.h"

namespace tesk {

Value DateTimeWithTimezoneAdapter::read(BinaryReader& reader) const {
  const std::int64_t milliseconds = readDateTimeMilliseconds(reader);
  // The flag follows the milliseconds in the payload, so this order must match write.
  const bool isUtc = reader.readBool();
  return DateTime::fromMilliseconds(milliseconds, isUtc);
}

void DateTimeWithTimezoneAdapter::write(BinaryWriter& writer, const Value& value) const {
  std::int64_t milliseconds;
  bool isUtc;
  if (const auto* dateTime = value.getIf<DateTime>()) {
    milliseconds = dateTime->millisecondsSinceEpoch();
    isUtc = dateTime->isUtc;
  } else if (const auto* local = value.getIf<DateTimeWithoutTZ>()) {
    milliseconds = local->millisecondsSinceEpoch();
    // A DateTimeWithoutTZ carries no flag; with false it reads back as a local DateTime, not as
    // its former type.
    isUtc = false;
  } else {
    throw TeskError("DateTimeWithTimezoneAdapter cannot write a value of type " + value.typeName() + ".");
  }
  requireWritableDateTime(milliseconds);
  writer.writeInt(milliseconds);
  writer.writeBool(isUtc);
}

}  // namespace tesk
