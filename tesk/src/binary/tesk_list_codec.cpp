#include "binary/tesk_list_codec.h"

#include "tesk_error.h"

namespace tesk {

namespace {

TeskListFactory gFactory = nullptr;
TeskListContentAccessor gAccessor = nullptr;

}  // namespace

void installTeskListCodec(TeskListFactory factory, TeskListContentAccessor accessor) {
  gFactory = factory;
  gAccessor = accessor;
}

TeskListPtr makeTeskList(std::string boxName, std::vector<Key> keys) {
  if (gFactory == nullptr) throw TeskError("Cannot read an object list: object lists are not supported.");
  return gFactory(std::move(boxName), std::move(keys));
}

TeskListContent teskListContent(const TeskListImpl& list) {
  if (gAccessor == nullptr) throw TeskError("Cannot write an object list: object lists are not supported.");
  return gAccessor(list);
}

}  // namespace tesk
