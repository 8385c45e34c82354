#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "binary/frame_slab.h"
#include "tesk/binary/key.h"
#include "tesk/binary/value.h"
#include "util/inline_vector.h"

namespace tesk {

struct Frame;

// A frame's length in four bytes, or unset. The format's length field is
// an unsigned 32-bit integer and every frame has at least 10 bytes, so 0
// stands for unset; outside the frame the length reads as a 64-bit integer
// with -1 for unset.
class FrameLength {
 public:
  static constexpr std::int64_t kUnset = -1;

  constexpr FrameLength() noexcept = default;
  constexpr FrameLength(std::int64_t length) noexcept  // NOLINT(google-explicit-constructor)
      : stored_(length > 0 ? static_cast<std::uint32_t>(length) : 0) {}
  constexpr operator std::int64_t() const noexcept {  // NOLINT(google-explicit-constructor)
    return stored_ == 0 ? kUnset : std::int64_t{stored_};
  }

 private:
  std::uint32_t stored_ = 0;
};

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
  // Asks for the frame's first cache line ahead of its use. A null pointer
  // is allowed.
  void prefetch() const noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(frame_);
#endif
  }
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

// How a frame holds its value.
enum class FrameValueForm : std::uint8_t {
  // No value: a deletion, a lazy frame, or a null value.
  None,
  // A Value object after the frame's fields.
  Held,
  // The bytes of a byte array, in place after the frame's fields.
  InlineBytes,
  // The UTF-8 text of a string, in place after the frame's fields.
  InlineText,
};

// What a record of a box file says of its key: a new value, or a deletion.
// The key itself is kept beside the frame (KeyedFrame, the index's node),
// not in it, so that an entry holds its key once.
//
// A box holds one frame per entry, so a frame is one allocation sized to
// its value: a byte array or a string of up to kInlineLimit bytes lies in
// place after the fields, anything else is a Value object there. The value
// is therefore fixed when the frame is made, and value() hands out a copy
// that stays valid after the frame is gone.
//
// The data members are all public so that the layout is standard and the
// place of the in-place bytes known; those ending in an underscore are the
// frame's own business.
struct Frame {
  static constexpr std::int64_t kUnset = FrameLength::kUnset;
  // The largest byte array or string held in place.
  static constexpr std::size_t kInlineLimit = 256;

  // A frame is shared by reference, never copied: a copy would take the
  // count along.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Position of the frame's first byte in the box file; -1 while not on disk.
  std::int64_t offset = -1;
  // Bytes the frame occupies on disk; kUnset until known.
  FrameLength length;
  // References held by FramePtrs.
  std::uint32_t references_ = 0;
  // Bytes held in place (InlineBytes, InlineText).
  std::uint16_t inlineSize_ = 0;
  bool deleted : 1 = false;
  bool lazy : 1 = false;
  // A FrameValueForm.
  std::uint8_t form_ : 2 = 0;
  // The first of the bytes held in place; the others follow.
  unsigned char inline_[5] = {};

  // A new frame without value, not deleted.
  static FramePtr create() { return _allocate(FrameValueForm::None, 0); }
  // A frame of a new value.
  static FramePtr make(Value value);
  // A frame of a byte array (or, with `text`, a string of these UTF-8
  // bytes) copied from `bytes`: what a reader makes without building the
  // value first.
  static FramePtr withBytes(std::span<const std::uint8_t> bytes, bool text);
  static FramePtr deletion() {
    FramePtr frame = create();
    frame->deleted = true;
    return frame;
  }

  // A deleted frame returns itself; any other frame a new lazy frame with the
  // same length and offset and no value.
  static FramePtr toLazy(const FramePtr& frame);

  // A copy of the value: null for a deletion or a lazy frame.
  Value value() const;
  FrameValueForm valueForm() const noexcept { return static_cast<FrameValueForm>(form_); }
  // The bytes held in place (InlineBytes, InlineText).
  std::span<const std::uint8_t> inlineBytes() const noexcept {
    return {reinterpret_cast<const std::uint8_t*>(inline_), inlineSize_};
  }
  // The value object (Held).
  const Value& heldValue() const noexcept {
    return *std::launder(
        reinterpret_cast<const Value*>(reinterpret_cast<const std::byte*>(this) + kHeldOffset));
  }

  // Equal when value, length and deleted are; lazy and offset take no part.
  friend bool operator==(const Frame& a, const Frame& b);
  std::size_t hash() const noexcept;

  // Bytes of the allocation of a frame of that form and in-place size.
  static std::size_t _allocationSize(FrameValueForm form, std::size_t inlineSize) noexcept;
  std::size_t _allocationSize() const noexcept { return _allocationSize(valueForm(), inlineSize_); }
  static FramePtr _allocate(FrameValueForm form, std::size_t inlineSize);
  void _destroy() noexcept;

  // Where a held value object lies: right after the fields.
  static constexpr std::size_t kHeldOffset = 24;

 private:
  Frame() = default;
  ~Frame() = default;
};

static_assert(std::is_standard_layout_v<Frame>);
static_assert(sizeof(Frame) == 24, "a frame without a value takes 24 bytes");
static_assert(Frame::kHeldOffset == sizeof(Frame));
static_assert(alignof(Frame) <= detail::kSlotAlignment && alignof(Value) <= detail::kSlotAlignment);

// A frame with the key it belongs to: what a batch writes and a reader
// reads. Points to its frame as a FramePtr does; null when `frame` is.
struct KeyedFrame {
  Key key;
  FramePtr frame;

  // The frame of the key's new value.
  static KeyedFrame make(Key key, Value value) { return {std::move(key), Frame::make(std::move(value))}; }
  // The frame of the key's deletion.
  static KeyedFrame deletion(Key key) { return {std::move(key), Frame::deletion()}; }

  // The same key with Frame::toLazy of the frame.
  KeyedFrame toLazy() const { return {key, Frame::toLazy(frame)}; }

  Frame* operator->() const noexcept { return frame.get(); }
  Frame& operator*() const noexcept { return *frame; }
  explicit operator bool() const noexcept { return frame != nullptr; }

  // Equal when the keys are and the frames are equal (Frame's ==) or both
  // null.
  friend bool operator==(const KeyedFrame& a, const KeyedFrame& b);
  std::size_t hash() const noexcept;
  std::string toString() const;
};

// The frames of one write, in batch order. Most writes are a single put,
// which then takes no allocation for its batch.
using FrameBatch = InlineVector<KeyedFrame, 1>;

inline void FramePtr::_retain() const noexcept {
  if (frame_ != nullptr) ++frame_->references_;
}

inline void FramePtr::_release() noexcept {
  if (frame_ != nullptr && --frame_->references_ == 0) frame_->_destroy();
}

}  // namespace tesk
