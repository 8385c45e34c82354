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
//
// How the calls fail: the reads throw; every call that returns a future
// never throws but fails the future. A write that fails changes nothing:
// get() answers what it answered before the write. The errors:
// - TeskError "Box has already been closed." on a closed box (every call
//   below but name, isOpen, lazy and close);
// - TeskError for a key the format cannot hold (an integer outside 0 to
//   4294967295, a string of more than 255 bytes of UTF-8 or not UTF-8) and
//   for a value it cannot write (text that is not UTF-8, a type with no
//   adapter: "Cannot write, unknown type: ..."); nothing is written;
// - the file system's own error (std::system_error with the OS error and
//   the path) when the append, compaction or close fails on disk;
// - std::bad_alloc when memory runs out.
class BoxBase {
 public:
  virtual ~BoxBase() = default;

  virtual const std::string& name() const = 0;
  virtual bool isOpen() const = 0;
  virtual bool lazy() const = 0;

  // These three throw TeskError "Box has already been closed." on a closed
  // box.
  virtual std::int64_t length() const = 0;
  // The stored value, or null when the key is absent.
  virtual Value get(const Key& key) const = 0;
  virtual bool containsKey(const Key& key) const = 0;

  virtual Future<void> put(Key key, Value value) = 0;
  virtual Future<void> putAll(Entries entries) = 0;
  // Writes the value under the next auto-increment key and yields that key;
  // fails as put does.
  virtual Future<std::int64_t> add(Value value) = 0;
  // Rewrites the file with the live entries only. A failed compaction
  // leaves the box open, usable and on an intact file.
  virtual Future<void> compact() = 0;
  // Closing twice is harmless. Fails only with the file system's error when
  // the handles cannot be closed; the box is closed all the same.
  virtual Future<void> close() = 0;
};

}  // namespace tesk
