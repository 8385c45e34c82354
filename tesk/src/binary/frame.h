#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binary/key.h"
#include "binary/value.h"

namespace tesk {

struct Frame;
// Frames are shared records: the batch being written, the key store and the
// backend hold the same frame, and the backend fills in length and offset.
using FramePtr = std::shared_ptr<Frame>;

// One record of a box file: a key's new value, or its deletion.
struct Frame {
  static constexpr std::int64_t kUnset = -1;

  Key key;
  Value value;
  bool deleted = false;
  bool lazy = false;
  // Bytes the frame occupies on disk; kUnset until known.
  std::int64_t length = kUnset;
  // Position of the frame's first byte in the box file; -1 while not on disk.
  std::int64_t offset = -1;

  static FramePtr make(Key key, Value value) {
    auto frame = std::make_shared<Frame>();
    frame->key = std::move(key);
    frame->value = std::move(value);
    return frame;
  }
  static FramePtr deletion(Key key) {
    auto frame = std::make_shared<Frame>();
    frame->key = std::move(key);
    frame->deleted = true;
    return frame;
  }

  // A deleted frame returns itself; any other frame a new lazy frame with the
  // same key, length and offset and no value.
  static FramePtr toLazy(const FramePtr& frame);

  // Equal when key, value, length and deleted are; lazy and offset take no
  // part.
  friend bool operator==(const Frame& a, const Frame& b);
  std::size_t hash() const noexcept;
  std::string toString() const;
};

}  // namespace tesk
