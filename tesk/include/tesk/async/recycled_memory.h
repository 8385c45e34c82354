#pragma once

// Memory for the small, short-lived objects of asynchronous work: coroutine
// frames, result states, queued jobs. Every write makes a handful of them
// and frees them a few turns later, so freed blocks are kept on per-thread
// lists, one per size class, and handed out again before the heap is asked.
//
// A block may be freed on another thread than the one that allocated it:
// it then joins that thread's lists. Each list keeps a bounded number of
// blocks and hands the rest back to the heap, and a thread's lists go back
// to the heap when the thread ends. Under AddressSanitizer every block comes
// from the heap and goes straight back, so that a use after free is seen.

#include <cstddef>
#include <new>

namespace tesk::detail {

// Blocks larger than this come from the heap directly.
inline constexpr std::size_t kLargestRecycledBlock = 512;

// A block of `size` bytes, aligned for any fundamental type.
void* allocateRecycled(std::size_t size);
// Frees a block of allocateRecycled(size), with the same size.
void freeRecycled(void* block, std::size_t size) noexcept;

// An allocator on the recycled blocks, for std::allocate_shared.
template <typename T>
class RecyclingAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types are not recycled");

  RecyclingAllocator() noexcept = default;
  template <typename U>
  RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(allocateRecycled(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { freeRecycled(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const RecyclingAllocator<U>&) const noexcept {
    return true;
  }
};

// Gives a class (and every class derived from it) recycled storage.
class RecycledObject {
 public:
  static void* operator new(std::size_t size) { return allocateRecycled(size); }
  static void operator delete(void* p, std::size_t size) noexcept { freeRecycled(p, size); }
};

}  // namespace tesk::detail
