/*
 * Keeps one process-wide pair of function pointers through which object lists are built and read,
 * and raises TeskError when the pointer needed is null.
 */
#include "binary/tesk_list_codec.h"

#include <utility>

#include "tesk/tesk_error.h"

namespace tesk {

namespace {

TeskListCodec gCodec;

}  // namespace

// Swaps both pointers together; installing the returned codec again restores the earlier pair.
TeskListCodec installTeskListCodec(TeskListCodec codec) { return std::exchange(gCodec, codec); }

TeskListPtr makeTeskList(std::string boxName, std::vector<Key> keys) {
  if (gCodec.factory == nullptr) {
    throw TeskError("Cannot read an object list: object lists are not supported.");
  }
  return gCodec.factory(std::move(boxName), std::move(keys));
}

TeskListContent teskListContent(const TeskListImpl& list) {
  if (gCodec.accessor == nullptr) {
    throw TeskError("Cannot write an object list: object lists are not supported.");
  }
  return gCodec.accessor(list);
}

}  // namespace tesk
