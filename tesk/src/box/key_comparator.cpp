/*
 * Gives the inline DefaultKeyOrder::compare a plain function whose address serves as a
 * KeyComparator.
 */
#include "box/key_comparator.h"

namespace tesk {

int defaultKeyComparator(const Key& a, const Key& b) { return DefaultKeyOrder::compare(a, b); }

}  // namespace tesk
