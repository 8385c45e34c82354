#pragma once

// The JSON form of keys and values used by the tool's commands.
//
//   key:   a JSON number for an integer key, a JSON string for a string key
//   value: null, or [typeId, payload]:
//     [1, int]  [2, double]  [3, bool]  [4, string]  [5, "lowercase hex"]
//     [6, [ints]]  [7, [doubles]]  [8, [bools]]  [9, [strings]]
//     [10, [value, ...]]  [11, [[key value, value], ...]] in stored order
//     [12, {"box": name, "keys": [key, ...]}]
//     [16, milliseconds]  [17, "decimal text"]  [18, [milliseconds, isUtc]]
//   A double that is not finite is one of the strings "NaN", "Infinity",
//   "-Infinity"; finite doubles are written so that they read back to the
//   same bits.

#include <string>

#include <nlohmann/json.hpp>

#include "tesk/binary/key.h"
#include "tesk/binary/value.h"

namespace tesk::tool {

using Json = nlohmann::ordered_json;

Json keyToJson(const Key& key);
Json valueToJson(const Value& value);

// The reverse mappings; std::invalid_argument for JSON of another shape.
// Object lists (type 12) come back through the installed object-list codec.
Key keyFromJson(const Json& json);
Value valueFromJson(const Json& json);

// One line of text (without the line break): compact, but with a space
// after every ',' and ':' between items, e.g. {"key": 1, "value": [1, 5]}.
std::string toLine(const Json& json);

}  // namespace tesk::tool
