#include "binary/frame_slab.h"

#include <cstdint>
#include <memory>
#include <new>

#include "platform/huge_pages.h"
#include "platform/page_memory.h"
#include "platform/poison.h"
#include "platform/thread_object.h"

namespace tesk::detail {

namespace {

// Blocks are aligned to their size, so the block of a slot is its address
// with the low bits cleared. 4 MiB is the least that huge-page advice takes.
constexpr std::size_t kBlockSize = std::size_t{4} << 20;
constexpr std::size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kSlotAlignment <= kAlignment);

class FrameSlab;

struct alignas(kAlignment) Block {
  // Null once the thread that made the block has ended.
  FrameSlab* owner = nullptr;
  // Every block of the owner.
  Block* previous = nullptr;
  Block* next = nullptr;
  // The owner's blocks with a slot to give: free or never cut.
  Block* previousOpen = nullptr;
  Block* nextOpen = nullptr;
  bool open = false;
  // Released slots, each holding the address of the next one.
  void* free = nullptr;
  std::size_t live = 0;
  std::size_t cut = 0;
  std::size_t capacity = 0;
  std::size_t slotSize = 0;

  std::byte* slots() noexcept { return reinterpret_cast<std::byte*>(this) + sizeof(Block); }
  bool hasRoom() const noexcept { return free != nullptr || cut < capacity; }
};

Block* blockOf(void* slot) noexcept {
  return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(slot) & ~(std::uintptr_t{kBlockSize} - 1));
}

void freeBlock(Block* block) noexcept {
  unpoisonMemory(block, kBlockSize);
  block->~Block();
  releasePages(block, kBlockSize);
}

class FrameSlab {
 public:
  FrameSlab() = default;
  FrameSlab(const FrameSlab&) = delete;
  FrameSlab& operator=(const FrameSlab&) = delete;

  // The thread ends: blocks whose slots are all free go, the others stay
  // for the frames still in them and go with the last of those.
  ~FrameSlab() {
    Block* block = all_;
    while (block != nullptr) {
      Block* next = block->next;
      if (block->live == 0) {
        freeBlock(block);
      } else {
        block->owner = nullptr;
      }
      block = next;
    }
  }

  void* allocate(std::size_t size) {
    if (open_ == nullptr) _newBlock(size);
    Block* block = open_;
    void* slot;
    if (block->free != nullptr) {
      slot = block->free;
      unpoisonMemory(slot, block->slotSize);
      block->free = *static_cast<void**>(slot);
    } else {
      slot = block->slots() + block->cut * block->slotSize;
      unpoisonMemory(slot, block->slotSize);
      ++block->cut;
    }
    if (block->live++ == 0) --empty_;
    if (!block->hasRoom()) _close(block);
    return slot;
  }

  void release(Block* block, void* slot) noexcept {
    *static_cast<void**>(slot) = block->free;
    block->free = slot;
    poisonMemory(slot, block->slotSize);
    if (!block->open) _reopen(block);
    if (--block->live != 0) return;
    if (empty_ == 0) {
      ++empty_;
      return;
    }
    _close(block);
    _unlink(block);
    freeBlock(block);
  }

 private:
  void _newBlock(std::size_t slotSize) {
    void* memory = allocatePages(kBlockSize, kBlockSize);
    if (all_ != nullptr) adviseHugePages(memory, kBlockSize);
    auto* block = ::new (memory) Block();
    block->owner = this;
    block->slotSize = slotSize;
    block->capacity = (kBlockSize - sizeof(Block)) / slotSize;
    poisonMemory(block->slots(), kBlockSize - sizeof(Block));
    block->next = all_;
    if (all_ != nullptr) all_->previous = block;
    all_ = block;
    ++empty_;
    _reopen(block);
  }

  void _reopen(Block* block) noexcept {
    block->open = true;
    block->previousOpen = nullptr;
    block->nextOpen = open_;
    if (open_ != nullptr) open_->previousOpen = block;
    open_ = block;
  }

  void _close(Block* block) noexcept {
    block->open = false;
    if (block->previousOpen != nullptr) {
      block->previousOpen->nextOpen = block->nextOpen;
    } else {
      open_ = block->nextOpen;
    }
    if (block->nextOpen != nullptr) block->nextOpen->previousOpen = block->previousOpen;
    block->previousOpen = block->nextOpen = nullptr;
  }

  void _unlink(Block* block) noexcept {
    if (block->previous != nullptr) {
      block->previous->next = block->next;
    } else {
      all_ = block->next;
    }
    if (block->next != nullptr) block->next->previous = block->previous;
  }

  Block* all_ = nullptr;
  Block* open_ = nullptr;
  // Blocks without a slot in use.
  std::size_t empty_ = 0;
};

constexpr std::size_t kClasses = kMaxSlotSize / kSlotAlignment + 1;

std::size_t classOf(std::size_t size) noexcept { return (size + kSlotAlignment - 1) / kSlotAlignment; }

// One slab per size class, each made when first used.
class FrameSlabs {
 public:
  FrameSlab& operator[](std::size_t sizeClass) {
    if (!slabs_[sizeClass]) slabs_[sizeClass] = std::make_unique<FrameSlab>();
    return *slabs_[sizeClass];
  }

 private:
  std::unique_ptr<FrameSlab> slabs_[kClasses];
};

}  // namespace

void* allocateFrameSlot(std::size_t size) {
  if (size > kMaxSlotSize) return ::operator new(size);
  const std::size_t sizeClass = classOf(size);
  return threadObject<FrameSlabs>()[sizeClass].allocate(sizeClass * kSlotAlignment);
}

void releaseFrameSlot(void* slot, std::size_t size) noexcept {
  if (size > kMaxSlotSize) {
    ::operator delete(slot);
    return;
  }
  Block* block = blockOf(slot);
  if (block->owner != nullptr) {
    block->owner->release(block, slot);
    return;
  }
  // The thread that made the block has ended.
  *static_cast<void**>(slot) = block->free;
  block->free = slot;
  poisonMemory(slot, block->slotSize);
  if (--block->live == 0) freeBlock(block);
}

}  // namespace tesk::detail
