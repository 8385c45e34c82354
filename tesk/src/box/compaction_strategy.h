#pragma once

#include <cstdint>

namespace tesk {

// Decides from (live entries, dead frames) whether a box compacts its file.
using CompactionStrategy = bool (*)(std::int64_t entries, std::int64_t deletedEntries);

inline constexpr std::int64_t kCompactionMinDeletedEntries = 60;
inline constexpr double kCompactionDeletedRatio = 0.15;

// True when more than 60 frames are dead and they exceed 15 % of the live
// entries (both bounds strict).
bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries);

}  // namespace tesk
