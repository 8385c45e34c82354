#pragma once

// Planning the load of a box file from the keys of its frames alone, so
// that the file can be read in pieces: a first pass copies each frame's key
// out of the bytes, the plan says which frames hold live entries and in
// which order, and a second pass decodes the frames and keeps only those.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "binary/byte_order.h"
#include "platform/huge_pages.h"
#include "platform/page_memory.h"
#include "tesk/binary/key.h"

namespace tesk {

// Takes whole pages from the system for each allocation and gives them back
// when it is freed. For the large arrays that live only while a box loads:
// from the general allocator they could stay resident, beside the box they
// helped build, after they were freed.
template <typename T>
struct PageAllocator {
  using value_type = T;

  PageAllocator() noexcept = default;
  template <typename U>
  PageAllocator(const PageAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t count) {
    if (count > kMaxBytes / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = _pageBytes(count);
    // A large array is filled at once: on huge pages that costs a fault
    // per 2 MiB instead of one per 4 KiB.
    if (bytes < kHugePageAdviceMinimum) return static_cast<T*>(allocatePages(bytes));
    void* data = allocatePages(bytes, kHugePage);
    adviseHugePages(data, bytes);
    return static_cast<T*>(data);
  }
  void deallocate(T* data, std::size_t count) noexcept { releasePages(data, _pageBytes(count)); }

  friend bool operator==(const PageAllocator&, const PageAllocator&) noexcept { return true; }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 62;
  static std::size_t _pageBytes(std::size_t count) noexcept {
    return (count * sizeof(T) + kPage - 1) / kPage * kPage;
  }
};

template <typename T>
using PageVector = std::vector<T, PageAllocator<T>>;

// A growing array of trivially copyable elements in pages of their own
// (PageAllocator), appended to through its end: only the room is checked.
template <typename T>
class PageArray {
 public:
  static_assert(std::is_trivially_copyable_v<T>);

  PageArray() = default;
  PageArray(PageArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PageArray& operator=(PageArray&& other) noexcept {
    PageArray(std::move(other)).swap(*this);
    return *this;
  }
  ~PageArray() {
    if (data_ != nullptr) PageAllocator<T>().deallocate(data_, capacity_);
  }
  void swap(PageArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }

  // Room for `count` more elements after the end, which end() then points
  // to: the caller writes them and commits those it keeps with grow().
  T* reserveMore(std::size_t count) {
    if (capacity_ - size_ < count) _enlarge(count);
    return data_ + size_;
  }
  void grow(std::size_t count) noexcept { size_ += count; }
  void push_back(const T& value) {
    if (size_ == capacity_) _enlarge(1);
    data_[size_++] = value;
  }

 private:
  void _enlarge(std::size_t count) {
    const std::size_t wanted = std::max({size_ + count, 2 * capacity_, kPageElements});
    T* larger = PageAllocator<T>().allocate(wanted);
    if (size_ != 0) std::memcpy(larger, data_, size_ * sizeof(T));
    if (data_ != nullptr) PageAllocator<T>().deallocate(data_, capacity_);
    data_ = larger;
    capacity_ = wanted;
  }
  static constexpr std::size_t kPageElements = 4096 / sizeof(T) > 0 ? 4096 / sizeof(T) : 1;

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The keys of a run of frames, copied out of their bytes: for each frame
// its length field and its key, as they lie at the frame's start. That is
// all the plan reads, and it is small beside the frames' values.
class FrameKeys {
 public:
  // Adds the next frame. `frame` points to its first byte; its length field
  // and checksum hold and its key is well formed (integer, or string of
  // well-formed UTF-8 inside the frame).
  void add(const std::uint8_t* frame) {
    const std::size_t stored = 4 + (frame[4] == 0 ? 5 : 2 + std::size_t{frame[5]});
    // Room for kCopy bytes beyond the key, which stay there: every key can
    // be read in words 16 bytes beyond its end.
    std::uint8_t* to = bytes_.reserveMore(stored + kCopy);
    // A key that fits a fixed copy of kCopy bytes takes that, without a
    // call: the frame holds at least as many bytes as it, and the room
    // after the end takes the surplus.
    if (stored <= kCopy && byte_order::load32(frame) >= kCopy) {
      std::memcpy(to, frame, kCopy);
    } else {
      std::memcpy(to, frame, stored);
    }
    offsets_.push_back(bytes_.size());
    bytes_.grow(stored);
  }

  std::size_t size() const noexcept { return offsets_.size(); }
  std::span<const std::uint8_t> bytes() const noexcept { return {bytes_.data(), bytes_.size()}; }
  std::span<const std::uint64_t> offsets() const noexcept { return {offsets_.data(), offsets_.size()}; }

  // Asks for the place of frame i's key, and for the key itself, ahead of
  // their use; the plan's key order visits them out of file order.
  void prefetchPlace([[maybe_unused]] std::size_t i) const noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(offsets_.data() + i);
#endif
  }
  void prefetchKey([[maybe_unused]] std::size_t i) const noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(bytes_.data() + offsets_[i]);
#endif
  }

  // The key of frame i.
  Key key(std::size_t i) const {
    const std::uint8_t* at = bytes_.data() + offsets_[i] + 4;
    if (at[0] == 0) return Key(std::int64_t{byte_order::load32(at + 1)});
    return Key::fromPaddedText(std::string_view(reinterpret_cast<const char*>(at + 2), at[1]));
  }

 private:
  static constexpr std::size_t kCopy = 32;

  PageArray<std::uint8_t> bytes_;
  PageArray<std::uint64_t> offsets_;
};

// What loading a run of frames, in file order, into an empty key store
// makes of it, with the default key order.
struct FramePlan {
  // The frame that holds each live entry, in key order.
  PageVector<std::size_t> live;
  // Frames that a later frame of their key displaced or removed.
  std::int64_t displaced = 0;
  // The highest integer key the frames wrote (also one that a later
  // deletion removed), or -1.
  std::int64_t highestInteger = -1;
};

FramePlan planFrames(const FrameKeys& keys);

}  // namespace tesk
