#include "binary/frame.h"

namespace tesk {

namespace {

std::string lengthText(std::int64_t length) {
  return length == Frame::kUnset ? "null" : std::to_string(length);
}

}  // namespace

FramePtr Frame::toLazy(const FramePtr& frame) {
  if (frame->deleted) return frame;
  FramePtr lazy = create();
  lazy->key = frame->key;
  lazy->lazy = true;
  lazy->length = frame->length;
  lazy->offset = frame->offset;
  return lazy;
}

bool operator==(const Frame& a, const Frame& b) {
  return a.key == b.key && a.value == b.value && a.length == b.length && a.deleted == b.deleted;
}

std::size_t Frame::hash() const noexcept {
  std::size_t h = key.hash();
  h = h * 31 + value.hash();
  h = h * 31 + std::hash<std::int64_t>{}(length);
  return h * 31 + (deleted ? 1 : 0);
}

std::string Frame::toString() const {
  if (deleted) {
    return "Frame.deleted(key: " + key.toString() + ", length: " + lengthText(length) + ")";
  }
  if (lazy) {
    return "Frame.lazy(key: " + key.toString() + ", length: " + lengthText(length) +
           ", offset: " + std::to_string(offset) + ")";
  }
  return "Frame(key: " + key.toString() + ", value: " + value.toString() +
         ", length: " + lengthText(length) + ", offset: " + std::to_string(offset) + ")";
}

}  // namespace tesk
