/*
 * Resolves a list of keys into the objects that another box holds, and refuses operations that
 * would alter the list. Reads go through delegate(), which finds the box once, looks up each key
 * and keeps the result, so later reads see the same objects even if the box changes meanwhile.
 * Changing operations make what range checks they have and then throw through cannotChange;
 * several return normally when nothing would change. installCodec ties the class to the value
 * format for both reading and writing.
 */
#include "object/tesk_list_impl.h"

#include <algorithm>
#include <stdexcept>

#include "binary/tesk_list_codec.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {

namespace {

// Being [[noreturn]], it can end functions such as removeAt that have a return type but no return
// statement. std::out_of_range derives from logic_error too, so a caller telling the two apart
// must catch out_of_range first.
[[noreturn]] void cannotChange(const char* operation) {
  throw std::logic_error(std::string("Cannot ") + operation +
                         " an object list: it has no stored object to hold.");
}

void checkIndex(std::size_t index, std::size_t length) {
  if (index >= length) {
    // The signed cast makes an empty list report 0..-1 instead of a huge wrapped number.
    throw std::out_of_range("RangeError (index): Invalid value: Not in inclusive range 0.." +
                            std::to_string(static_cast<std::int64_t>(length) - 1) + ": " +
                            std::to_string(index));
  }
}

void checkRange(std::size_t start, std::size_t end, std::size_t length) {
  if (start > end || end > length) {
    throw std::out_of_range("RangeError: Invalid range " + std::to_string(start) + ".." +
                            std::to_string(end) + " for a list of length " + std::to_string(length));
  }
}

}  // namespace

TeskListImpl::TeskListImpl(std::string boxName, std::vector<Key> keys, TeskImpl* registry)
    : boxName_(std::move(boxName)),
      keys_(std::move(keys)),
      registry_(registry) {}

TeskImpl& TeskListImpl::registry() const { return registry_ != nullptr ? *registry_ : Tesk(); }

std::shared_ptr<BoxBase> TeskListImpl::box() const {
  if (foundBox_) return foundBox_;
  auto found = registry().getBoxWithoutCheckInternal(boxName_);
  // A miss is not remembered, so a list that failed here works once the box has been opened.
  if (!found) { throw TeskError("To use this list, you have to open the box \"" + boxName_ + "\" first."); }
  foundBox_ = std::move(found);
  return foundBox_;
}

const std::vector<TeskObjectPtr>& TeskListImpl::delegate() const {
  if (resolved_) return *resolved_;
  // Filled aside and stored only when complete: an exception halfway leaves the list unresolved,
  // and the next call starts over.
  std::vector<TeskObjectPtr> objects;
  for (const Key& key : keys_) {
    // Asked for inside the loop, so a list without keys resolves even when the box is not open.
    auto found = box();
    // Keys 1, 2, 3 with no entry for 2 give two objects, and index 1 is then the object of key 3;
    // keys_ still holds all three.
    if (!found->containsKey(key)) continue;
    Value value = found->get(key);
    const auto* custom = value.getIf<CustomValuePtr>();
    auto object = custom != nullptr ? std::dynamic_pointer_cast<const TeskObjectMixin>(*custom) : nullptr;
    if (!object) {
      throw TeskListTypeError("type '" + value.typeName() + "' is not a subtype of type 'TeskObjectMixin'");
    }
    objects.push_back(std::move(object));
  }
  resolved_ = std::move(objects);
  return *resolved_;
}

const TeskObjectPtr& TeskListImpl::elementAt(std::size_t index) {
  const auto& objects = delegate();
  checkIndex(index, objects.size());
  return objects[index];
}

const TeskObjectPtr& TeskListImpl::first() {
  const auto& objects = delegate();
  if (objects.empty()) throw std::out_of_range("Bad state: No element");
  return objects.front();
}

// Compares addresses, not keys. Null is never found, since delegate() admits no null object.
bool TeskListImpl::contains(const TeskObjectMixin* object) {
  const auto& objects = delegate();
  return std::any_of(objects.begin(), objects.end(),
                     [object](const TeskObjectPtr& o) { return o.get() == object; });
}

std::vector<TeskObjectPtr> TeskListImpl::sublist(std::size_t start, std::size_t end) {
  const auto& objects = delegate();
  checkRange(start, end, objects.size());
  return {objects.begin() + static_cast<std::ptrdiff_t>(start),
          objects.begin() + static_cast<std::ptrdiff_t>(end)};
}

void TeskListImpl::add(const TeskObjectPtr&) { cannotChange("add to"); }

void TeskListImpl::setElementAt(std::size_t index, const TeskObjectPtr&) {
  // Checked before refusing, so a bad index gives the range error rather than the refusal.
  checkIndex(index, delegate().size());
  cannotChange("replace an element of");
}

void TeskListImpl::insert(std::size_t index, const TeskObjectPtr&) {
  std::size_t length = delegate().size();
  // Unlike checkIndex this accepts index == length, the position after the last element.
  if (index > length) {
    throw std::out_of_range("RangeError (index): Invalid value: Not in inclusive range 0.." +
                            std::to_string(length) + ": " + std::to_string(index));
  }
  cannotChange("insert into");
}

TeskObjectPtr TeskListImpl::removeAt(std::size_t index) {
  checkIndex(index, delegate().size());
  cannotChange("remove from");
}

TeskObjectPtr TeskListImpl::removeLast() {
  if (delegate().empty()) throw std::out_of_range("Bad state: No element");
  cannotChange("remove from");
}

bool TeskListImpl::remove(const TeskObjectMixin* object) {
  // An absent object needs no change, so the answer is false rather than an error.
  if (!contains(object)) return false;
  cannotChange("remove from");
}

void TeskListImpl::setRange(std::size_t start, std::size_t end, const std::vector<TeskObjectPtr>& from) {
  checkRange(start, end, delegate().size());
  // An empty range needs no elements and changes nothing, so it succeeds whatever `from` holds.
  if (start == end) return;
  if (from.size() < end - start) throw std::out_of_range("Bad state: Too few elements");
  cannotChange("set a range of");
}

void TeskListImpl::setLength(std::size_t length) {
  if (length == delegate().size()) return;
  if (length > delegate().size()) cannotChange("grow");
  cannotChange("shrink");
}

void TeskListImpl::installCodec() {
  TeskListCodec codec;
  // No registry is passed, so lists read from disk look for their box through Tesk().
  codec.factory = [](std::string boxName, std::vector<Key> keys) -> TeskListPtr {
    return std::make_shared<TeskListImpl>(std::move(boxName), std::move(keys));
  };
  codec.accessor = [](const TeskListImpl& list) {
    // Writing resolves the list: what it holds is what is written.
    TeskListContent content{list.boxName(), {}};
    // Keys dropped by resolution are not written back. If resolution throws, so does the writing.
    for (const TeskObjectPtr& object : list.delegate()) content.keys.push_back(object->key());
    return content;
  };
  installTeskListCodec(codec);
}

}  // namespace tesk
