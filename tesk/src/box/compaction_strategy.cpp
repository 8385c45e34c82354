/*
 * Weighs dead frames against live entries: 61 dead call for compaction beside 406 live, not beside
 * 407.
 */
#include "box/compaction_strategy.h"

namespace tesk {

bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries) {
  if (deletedEntries <= kCompactionMinDeletedEntries) return false;
  // Avoids dividing by zero.
  if (entries == 0) return true;
  return static_cast<double>(deletedEntries) / static_cast<double>(entries) > kCompactionDeletedRatio;
}

}  // namespace tesk
