#pragma once

#include <cstddef>

#include "tesk/binary/key.h"
#include "tesk/binary/value.h"

namespace tesk {

// One change of a box: the key whose entry changed and the value it holds
// afterwards. A removal carries the null value, so it equals an event for a
// key that now holds null.
struct BoxEvent {
  Key key;
  Value value;

  friend bool operator==(const BoxEvent& a, const BoxEvent& b) = default;

  std::size_t hash() const noexcept { return kTypeHash ^ key.hash() ^ value.hash(); }

 private:
  // A fixed hash of the event type itself ("BoxEvent" in ASCII).
  static constexpr std::size_t kTypeHash = static_cast<std::size_t>(0x426f784576656e74ULL);
};

struct BoxEventHash {
  std::size_t operator()(const BoxEvent& event) const noexcept { return event.hash(); }
};

}  // namespace tesk

template <>
struct std::hash<tesk::BoxEvent> {
  std::size_t operator()(const tesk::BoxEvent& event) const noexcept { return event.hash(); }
};
