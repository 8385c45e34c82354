/*
 * Creates, reads, compares and destroys frames, each one allocation sized by the form of its
 * value. make picks the form and withBytes fills the in-place ones; both get their slot through
 * _allocate, which hands back the first counted reference, and the last FramePtr to let go runs
 * _destroy. Form and in-place size are set at allocation and steer value, hash and _destroy later,
 * so they must not change while the frame lives.
 */
#include "binary/frame.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

namespace tesk {

namespace {

std::string lengthText(std::int64_t length) {
  return length == Frame::kUnset ? "null" : std::to_string(length);
}

constexpr std::size_t kInlineOffset = offsetof(Frame, inline_);

}  // namespace

std::size_t Frame::_allocationSize(FrameValueForm form, std::size_t inlineSize) noexcept {
  switch (form) {
    case FrameValueForm::None:
      return sizeof(Frame);
    case FrameValueForm::Held:
      return kHeldOffset + sizeof(Value);
    case FrameValueForm::InlineBytes:
    case FrameValueForm::InlineText:
      break;
  }
  // The in-place bytes begin inside the struct, in its last five bytes. Up to 5 bytes therefore
  // fit the plain 24-byte frame, while 6 bytes need 19 + 6 = 25.
  const std::size_t size = kInlineOffset + inlineSize;
  return size < sizeof(Frame) ? sizeof(Frame) : size;
}

FramePtr Frame::_allocate(FrameValueForm form, std::size_t inlineSize) {
  void* slot = detail::allocateFrameSlot(_allocationSize(form, inlineSize));
  Frame* frame = ::new (slot) Frame();
  frame->form_ = static_cast<std::uint8_t>(form);
  frame->inlineSize_ = static_cast<std::uint16_t>(inlineSize);
  // Raises the count from 0 to 1, so the frame is owned from here on.
  return FramePtr(frame);
}

void Frame::_destroy() noexcept {
  // Taken before the destructor runs, since it reads form_ and inlineSize_, and the slot must be
  // released with the size it was allocated with.
  const std::size_t size = _allocationSize();
  if (valueForm() == FrameValueForm::Held) {
    std::launder(reinterpret_cast<Value*>(reinterpret_cast<std::byte*>(this) + kHeldOffset))->~Value();
  }
  this->~Frame();
  detail::releaseFrameSlot(this, size);
}

FramePtr Frame::withBytes(std::span<const std::uint8_t> bytes, bool text) {
  // Past the limit, make receives an owned value that is also too large for its in-place branches,
  // so the two functions cannot call each other endlessly.
  if (bytes.size() > kInlineLimit) {
    if (text) return make(Value(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    return make(Value(Bytes{ByteArray(bytes)}));
  }
  FramePtr frame = _allocate(text ? FrameValueForm::InlineText : FrameValueForm::InlineBytes, bytes.size());
  // An empty span may have a null pointer, which memcpy must not be given. The frame keeps its
  // in-place form with size 0, so an empty string stays distinct from null.
  if (!bytes.empty()) std::memcpy(frame->inline_, bytes.data(), bytes.size());
  return frame;
}

FramePtr Frame::make(Value value) {
  if (const auto* bytes = value.getIf<Bytes>(); bytes != nullptr && bytes->size() <= kInlineLimit) {
    return withBytes(bytes->items, false);
  }
  if (const auto* text = value.getIf<std::string>(); text != nullptr && text->size() <= kInlineLimit) {
    return withBytes({reinterpret_cast<const std::uint8_t*>(text->data()), text->size()}, true);
  }
  if (value.isNull()) return create();
  // Nothing can fail between the frame taking the Held form and its value
  // being in place.
  static_assert(std::is_nothrow_move_constructible_v<Value>);
  FramePtr frame = _allocate(FrameValueForm::Held, 0);
  ::new (reinterpret_cast<std::byte*>(frame.get()) + kHeldOffset) Value(std::move(value));
  return frame;
}

// Copies length and offset as they are now; later changes to the original do not reach the lazy
// frame. The pointer must not be null.
FramePtr Frame::toLazy(const FramePtr& frame) {
  if (frame->deleted) return frame;
  FramePtr lazy = create();
  lazy->lazy = true;
  lazy->length = frame->length;
  lazy->offset = frame->offset;
  return lazy;
}

Value Frame::value() const {
  switch (valueForm()) {
    case FrameValueForm::None:
      return Value();
    case FrameValueForm::Held:
      return heldValue();
    case FrameValueForm::InlineBytes:
      return Value(Bytes{ByteArray(inlineBytes())});
    case FrameValueForm::InlineText:
      break;
  }
  return Value(std::string(reinterpret_cast<const char*>(inline_), inlineSize_));
}

bool operator==(const Frame& a, const Frame& b) {
  // Both values are built as copies here. A lazy frame counts as null, so it equals a null-valued
  // frame of the same length.
  return a.value() == b.value() && a.length == b.length && a.deleted == b.deleted;
}

std::size_t Frame::hash() const noexcept {
  std::size_t h = 0;
  // Without a copy of the value: a value of a given kind and size always
  // takes the same form, so equal frames hash alike.
  switch (valueForm()) {
    case FrameValueForm::None:
      break;
    case FrameValueForm::Held:
      h = h * 31 + heldValue().hash();
      break;
    case FrameValueForm::InlineBytes:
    case FrameValueForm::InlineText: {
      const std::span<const std::uint8_t> bytes = inlineBytes();
      // Adding the form keeps a string and a byte array with the same bytes from sharing this
      // term.
      h = h * 31 +
          std::hash<std::string_view>{}({reinterpret_cast<const char*>(bytes.data()), bytes.size()}) +
          static_cast<std::size_t>(form_);
      break;
    }
  }
  h = h * 31 + std::hash<std::int64_t>{}(length);
  return h * 31 + (deleted ? 1 : 0);
}

bool operator==(const KeyedFrame& a, const KeyedFrame& b) {
  if (!(a.key == b.key)) return false;
  if (!a.frame || !b.frame) return !a.frame && !b.frame;
  return *a.frame == *b.frame;
}

std::size_t KeyedFrame::hash() const noexcept { return key.hash() * 31 + (frame ? frame->hash() : 0); }

std::string KeyedFrame::toString() const {
  if (!frame) return "Frame(key: " + key.toString() + ", null)";
  const Frame& f = *frame;
  // Tested before lazy, and lazy before the value, because value() would show both kinds as a
  // plain null.
  if (f.deleted) {
    return "Frame.deleted(key: " + key.toString() + ", length: " + lengthText(f.length) + ")";
  }
  if (f.lazy) {
    return "Frame.lazy(key: " + key.toString() + ", length: " + lengthText(f.length) +
           ", offset: " + std::to_string(f.offset) + ")";
  }
  return "Frame(key: " + key.toString() + ", value: " + f.value().toString() +
         ", length: " + lengthText(f.length) + ", offset: " + std::to_string(f.offset) + ")";
}

}  // namespace tesk
