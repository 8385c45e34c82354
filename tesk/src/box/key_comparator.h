#pragma once

#include "binary/key.h"

namespace tesk {

// The order of keys: a negative result when `a` sorts before `b`, zero when
// they are equal, positive when `a` sorts after `b`. Only the sign counts.
using KeyComparator = int (*)(const Key& a, const Key& b);

// All integer keys first, ascending by value; then all string keys, compared
// by UTF-16 code units (the first differing unit decides, a prefix sorts
// first). An integer key never equals a string key.
int defaultKeyComparator(const Key& a, const Key& b);

}  // namespace tesk
