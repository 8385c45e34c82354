#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "binary/frame_slab.h"
#include "binary/key.h"
#include "binary/value.h"

namespace tesk {

struct Frame;

// A counted reference to a frame. Frames are shared records: the batch being
// written, the key store, pending transactions and the backend hold the same
// frame, and the backend fills in length and offset. The count lives in the
// frame itself, so a frame is one slot of the frame slab (frame_slab.h) and
// the pointer one word.
//
// The count is a plain integer, not an atomic one: the engine runs on one
// thread (every call on the thread of its event loop, file work completing
// there too), and frames never leave it.
class FramePtr {
 public:
  FramePtr() noexcept = default;
  FramePtr(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  FramePtr(const FramePtr& other) noexcept : frame_(other.frame_) { _retain(); }
  FramePtr(FramePtr&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
  FramePtr& operator=(const FramePtr& other) noexcept {
    FramePtr(other).swap(*this);
    return *this;
  }
  FramePtr& operator=(FramePtr&& other) noexcept {
    FramePtr(std::move(other)).swap(*this);
    return *this;
  }
  FramePtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  ~FramePtr() { _release(); }

  Frame* get() const noexcept { return frame_; }
  Frame& operator*() const noexcept { return *frame_; }
  Frame* operator->() const noexcept { return frame_; }
  explicit operator bool() const noexcept { return frame_ != nullptr; }
  void reset() noexcept { FramePtr().swap(*this); }
  void swap(FramePtr& other) noexcept { std::swap(frame_, other.frame_); }

  friend bool operator==(const FramePtr& a, const FramePtr& b) noexcept { return a.frame_ == b.frame_; }
  friend bool operator==(const FramePtr& a, std::nullptr_t) noexcept { return a.frame_ == nullptr; }

 private:
  friend struct Frame;
  // Takes over a new frame, whose count is 0.
  explicit FramePtr(Frame* frame) noexcept : frame_(frame) { _retain(); }

  inline void _retain() const noexcept;
  inline void _release() noexcept;

  Frame* frame_ = nullptr;
};

// One record of a box file: a key's new value, or its deletion.
struct Frame {
  static constexpr std::int64_t kUnset = -1;

  Frame() = default;
  // A frame is shared by reference, never copied: a copy would take the
  // count along.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Key key;
  Value value;
  bool deleted = false;
  bool lazy = false;

 private:
  friend class FramePtr;
  // References held by FramePtrs, in the padding after the flags.
  std::uint32_t references_ = 0;

 public:
  // Bytes the frame occupies on disk; kUnset until known.
  std::int64_t length = kUnset;
  // Position of the frame's first byte in the box file; -1 while not on disk.
  std::int64_t offset = -1;

  // A new empty frame (no key, no value, not deleted), the only way to make
  // one.
  static FramePtr create() {
    void* slot = detail::allocateFrameSlot(sizeof(Frame));
    try {
      return FramePtr(::new (slot) Frame());
    } catch (...) {
      detail::releaseFrameSlot(slot);
      throw;
    }
  }
  static FramePtr make(Key key, Value value) {
    FramePtr frame = create();
    frame->key = std::move(key);
    frame->value = std::move(value);
    return frame;
  }
  static FramePtr deletion(Key key) {
    FramePtr frame = create();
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

static_assert(sizeof(Frame) == sizeof(Key) + sizeof(Value) + 3 * 8, "the count takes no room of its own");
static_assert(alignof(Frame) <= detail::kSlotAlignment);

inline void FramePtr::_retain() const noexcept {
  if (frame_ != nullptr) ++frame_->references_;
}

inline void FramePtr::_release() noexcept {
  if (frame_ != nullptr && --frame_->references_ == 0) {
    frame_->~Frame();
    detail::releaseFrameSlot(frame_);
  }
}

}  // namespace tesk
