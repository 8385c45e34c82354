#include "tesk/async/recycled_memory.h"

#include <array>
#include <utility>

#include "platform/poison.h"
#include "platform/thread_object.h"

namespace tesk::detail {

#ifdef TESK_POOL_ASAN

void* allocateRecycled(std::size_t size) { return ::operator new(size); }
void freeRecycled(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClassCount = kLargestRecycledBlock / kGranule;
// Blocks a list keeps before it hands freed ones back to the heap: enough
// for the objects of many writes in flight, at most 256 KiB per thread.
constexpr std::size_t kKeptPerClass = 64;

struct FreeBlock {
  FreeBlock* next;
};

struct FreeList {
  FreeBlock* first = nullptr;
  std::size_t count = 0;
};

class ThreadLists {
 public:
  ThreadLists() = default;
  ThreadLists(const ThreadLists&) = delete;
  ThreadLists& operator=(const ThreadLists&) = delete;
  ~ThreadLists() {
    closed_ = true;
    for (FreeList& list : lists_) {
      while (list.first != nullptr) ::operator delete(std::exchange(list.first, list.first->next));
      list.count = 0;
    }
  }

  // Null once the thread's lists are gone (a block freed by a destructor
  // that runs after theirs at thread exit).
  FreeList* list(std::size_t sizeClass) noexcept { return closed_ ? nullptr : &lists_[sizeClass]; }

 private:
  std::array<FreeList, kClassCount> lists_{};
  bool closed_ = false;
};

// The calling thread's lists, or null where they cannot be had.
FreeList* threadList(std::size_t sizeClass) noexcept {
  try {
    return threadObject<ThreadLists>().list(sizeClass);
  } catch (...) { return nullptr; }
}

}  // namespace

void* allocateRecycled(std::size_t size) {
  if (size == 0 || size > kLargestRecycledBlock) return ::operator new(size);
  const std::size_t sizeClass = (size - 1) / kGranule;
  if (FreeList* list = threadList(sizeClass); list != nullptr && list->first != nullptr) {
    FreeBlock* block = list->first;
    list->first = block->next;
    --list->count;
    return block;
  }
  return ::operator new((sizeClass + 1) * kGranule);
}

void freeRecycled(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size == 0 || size > kLargestRecycledBlock) {
    ::operator delete(block);
    return;
  }
  FreeList* list = threadList((size - 1) / kGranule);
  if (list == nullptr || list->count == kKeptPerClass) {
    ::operator delete(block);
    return;
  }
  list->first = new (block) FreeBlock{list->first};
  ++list->count;
}

#endif

}  // namespace tesk::detail
