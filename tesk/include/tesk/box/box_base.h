#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tesk/async/future.h"
#include "tesk/binary/key.h"
#include "tesk/binary/value.h"

namespace tesk {

// Entries of one write, in order; a key given twice keeps its first place
// and takes its last value.
using Entries = std::vector<std::pair<Key, Value>>;

// A named, persistent map from keys to values. Reads are answered from
// memory at once; writes are visible to get() as soon as they are called and
// complete when they have reached the box file.
class BoxBase {
 public:
  virtual ~BoxBase() = default;

  virtual const std::string& name() const = 0;
  virtual bool isOpen() const = 0;
  virtual bool lazy() const = 0;

  // The operations below fail with TeskError "Box has already been closed."
  // on a closed box.
  virtual std::int64_t length() const = 0;
  // The stored value, or null when the key is absent.
  virtual Value get(const Key& key) const = 0;
  virtual bool containsKey(const Key& key) const = 0;

  virtual Future<void> put(Key key, Value value) = 0;
  virtual Future<void> putAll(Entries entries) = 0;
  // Writes the value under the next auto-increment key and yields that key.
  virtual Future<std::int64_t> add(Value value) = 0;
  virtual Future<void> compact() = 0;
  // Closing twice is harmless.
  virtual Future<void> close() = 0;
};

}  // namespace tesk
