#pragma once

// The value format carries object lists (type 12) as a box name and a list
// of keys. The object-list class lives above this layer, so it plugs itself
// in here: a factory that makes an object list from what was read, and an
// accessor that gives the content to write.

#include <string>
#include <vector>

#include "tesk/binary/key.h"
#include "tesk/binary/value.h"

namespace tesk {

struct TeskListContent {
  // The box holding the objects; its characters lie in U+0000 to U+00FF.
  std::string boxName;
  std::vector<Key> keys;
};

using TeskListFactory = TeskListPtr (*)(std::string boxName, std::vector<Key> keys);
using TeskListContentAccessor = TeskListContent (*)(const TeskListImpl& list);

struct TeskListCodec {
  TeskListFactory factory = nullptr;
  TeskListContentAccessor accessor = nullptr;
};

// Installs the object-list support (done once at start-up) and returns what
// was installed before. A codec of nulls removes it.
TeskListCodec installTeskListCodec(TeskListCodec codec);

// Raise TeskError when no object-list support is installed.
TeskListPtr makeTeskList(std::string boxName, std::vector<Key> keys);
TeskListContent teskListContent(const TeskListImpl& list);

}  // namespace tesk
