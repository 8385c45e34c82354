#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tesk_error.h"

namespace tesk {

// Date-times span 100,000,000 days on each side of the epoch.
inline constexpr std::int64_t kMaxDateTimeMilliseconds = 8'640'000'000'000'000;

inline bool isDateTimeInRange(std::int64_t milliseconds) {
  return milliseconds >= -kMaxDateTimeMilliseconds && milliseconds <= kMaxDateTimeMilliseconds;
}

// Reading: a stored count outside the range is an out-of-range error.
inline void requireReadableDateTime(std::int64_t milliseconds) {
  if (!isDateTimeInRange(milliseconds)) {
    throw std::out_of_range("Date-time out of range: " + std::to_string(milliseconds) +
                            " milliseconds since the epoch.");
  }
}

// Writing: a date-time that could not be read back is refused before any
// byte is written.
inline void requireWritableDateTime(std::int64_t milliseconds) {
  if (!isDateTimeInRange(milliseconds)) {
    throw TeskError("Cannot write a date-time " + std::to_string(milliseconds) +
                    " milliseconds from the epoch: date-times lie within 8640000000000000 "
                    "milliseconds of it.");
  }
}

}  // namespace tesk
