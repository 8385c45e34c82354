#pragma once

// Object lists: a stored value that stands for objects kept in another box.
// On disk it holds that box's name and the objects' keys; in memory it finds
// the objects in the open box when it is first used.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tesk/binary/key.h"
#include "tesk/box/box_base.h"

namespace tesk {

class TeskImpl;

// The mark of stored objects: an element of an object list.
class TeskObjectMixin {
 public:
  virtual ~TeskObjectMixin() = default;
  // The object's key in its box.
  virtual Key key() const = 0;
};

using TeskObjectPtr = std::shared_ptr<const TeskObjectMixin>;

// A value of the box that is not a stored object where an object list needs
// one.
class TeskListTypeError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The one implementation of an object list. Reading operations resolve the
// list first (and fail as resolution does); the changing operations cannot
// change anything, since each would have to store, replace or drop a stored
// object.
class TeskListImpl {
 public:
  TeskListImpl(std::string boxName, std::vector<Key> keys, TeskImpl* registry = nullptr);

  const std::string& boxName() const { return boxName_; }
  const std::vector<Key>& keys() const { return keys_; }

  // The open box named boxName, found once.
  std::shared_ptr<BoxBase> box() const;
  // The resolved objects, resolved on first use. Keys without an entry are
  // dropped for good.
  const std::vector<TeskObjectPtr>& delegate() const;

  std::size_t length() { return delegate().size(); }
  bool isEmpty() { return delegate().empty(); }
  bool isNotEmpty() { return !delegate().empty(); }
  const TeskObjectPtr& elementAt(std::size_t index);
  const TeskObjectPtr& first();
  bool contains(const TeskObjectMixin* object);
  std::vector<TeskObjectPtr>::const_iterator begin() { return delegate().begin(); }
  std::vector<TeskObjectPtr>::const_iterator end() { return delegate().end(); }
  std::vector<TeskObjectPtr> sublist(std::size_t start, std::size_t end);

  void add(const TeskObjectPtr& object);
  void setElementAt(std::size_t index, const TeskObjectPtr& object);
  void insert(std::size_t index, const TeskObjectPtr& object);
  TeskObjectPtr removeAt(std::size_t index);
  TeskObjectPtr removeLast();
  bool remove(const TeskObjectMixin* object);
  void setRange(std::size_t start, std::size_t end, const std::vector<TeskObjectPtr>& from);
  void setLength(std::size_t length);

  // Makes the value format read and write object lists through this class.
  static void installCodec();

 private:
  TeskImpl& registry() const;

  std::string boxName_;
  std::vector<Key> keys_;
  TeskImpl* registry_;
  mutable std::optional<std::vector<TeskObjectPtr>> resolved_;
  mutable std::shared_ptr<BoxBase> foundBox_;
};

}  // namespace tesk
