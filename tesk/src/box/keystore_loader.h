#pragma once

// Planning the load of a box file from the keys of its frames alone, so
// that the file can be read in pieces: a first pass copies each frame's key
// out of the bytes, the plan says which frames hold live entries and in
// which order, and a second pass decodes the frames and keeps only those.

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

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

// The keys of a run of frames, copied out of their bytes: for each frame
// its length field and its key, as they lie at the frame's start. That is
// all the plan reads, and it is small beside the frames' values.
class FrameKeys {
 public:
  // Adds the next frame. `frame` points to its first byte; its length field
  // and checksum hold and its key is well formed (integer, or string of
  // well-formed UTF-8 inside the frame).
  void add(const std::uint8_t* frame) {
    const std::size_t keyBytes = frame[4] == 0 ? 5 : 2 + std::size_t{frame[5]};
    offsets_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), frame, frame + 4 + keyBytes);
  }

  std::size_t size() const noexcept { return offsets_.size(); }
  std::span<const std::uint8_t> bytes() const noexcept { return {bytes_.data(), bytes_.size()}; }
  const PageVector<std::uint64_t>& offsets() const noexcept { return offsets_; }

 private:
  PageVector<std::uint8_t> bytes_;
  PageVector<std::uint64_t> offsets_;
};

// What loading a run of frames, in file order, into an empty key store
// makes of it, with the default key order.
struct FramePlan {
  // The frame that holds each live entry, in key order.
  PageVector<std::size_t> live;
  // Live entries whose key had frames before its last one, by their place
  // in `live`, ascending, with how many entries those frames displaced.
  std::vector<std::pair<std::size_t, std::int64_t>> displacedBefore;
  // Keys that the run leaves absent although it wrote them, with how many
  // entries their frames displaced (at least 1: the deletion's).
  std::vector<std::pair<Key, std::int64_t>> removed;
};

FramePlan planFrames(const FrameKeys& keys);

}  // namespace tesk
