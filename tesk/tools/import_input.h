#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "tesk/binary/key.h"
#include "tesk/binary/value.h"
#include "tesk/registry/type_registry.h"

namespace tesk::tool {

// Reads every line of `in` as `tesk import` takes it ({"key": K, "value":
// V}; summary lines and blank lines are skipped) and checks that each entry
// can be written: its key is in range, its value can be encoded by
// `registry` (integer range, big-integer length, nesting depth). Returns
// the entries in order, or nothing after one line "tesk: standard input,
// line N: REASON" on `err` for the first bad line.
std::optional<std::vector<std::pair<Key, Value>>> readImportLines(std::istream& in,
                                                                  const TypeRegistry& registry,
                                                                  std::ostream& err);

}  // namespace tesk::tool
