#pragma once

// A quick test for the usual case of a batch whose keys are all different,
// so that the exact bookkeeping for repeated keys is only paid when a key
// may repeat. A few keys are compared pair by pair, with no allocation;
// more are told apart by their sorted hashes.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tesk/binary/key.h"

namespace tesk {

// False when no two of the `count` keys `keyAt(0)`..`keyAt(count - 1)` are
// equal; true when two of them may be (equal keys, or a hash collision).
// Batches of up to this many keys are compared pair by pair.
inline constexpr std::size_t kKeysComparedInPairs = 8;

template <typename KeyAt>
bool mayRepeatKeys(std::size_t count, KeyAt keyAt) {
  if (count < 2) return false;
  if (count <= kKeysComparedInPairs) {
    for (std::size_t i = 1; i < count; ++i) {
      const Key& key = keyAt(i);
      for (std::size_t j = 0; j < i; ++j) {
        if (static_cast<const Key&>(keyAt(j)) == key) return true;
      }
    }
    return false;
  }
  std::vector<std::size_t> hashes;
  hashes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) hashes.push_back(static_cast<const Key&>(keyAt(i)).hash());
  std::sort(hashes.begin(), hashes.end());
  return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

}  // namespace tesk
