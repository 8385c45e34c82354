#pragma once

// The memory of a skip list's nodes (indexable_skip_list.h).

#include <cstddef>

#include "platform/huge_pages.h"
#include "platform/page_memory.h"
#include "platform/poison.h"
#include "util/precondition.h"

namespace tesk {

namespace detail {

// Memory for the nodes of one list: exact-size slots cut from blocks that
// grow from 4 KiB to 16 MiB, and one free list per slot size for reuse after
// removals. Loading a box inserts every entry at once; this keeps that from
// being one general-purpose allocation per entry. Blocks are pages of their
// own (page_memory.h), and large ones ask for huge pages: a big box fills
// them at once. Memory goes back to the system when the list is cleared or
// destroyed.
class NodePool {
 public:
  static constexpr int kSizeClasses = 12;

  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool() { releaseAll(); }

  // A slot of `size` bytes. Every slot of one `sizeClass` (0 to
  // kSizeClasses - 1) has the same size, at least a pointer's: a free slot
  // holds the link to the next free one.
  void* allocate(std::size_t size, int sizeClass) {
    TESK_PRECONDITION(sizeClass >= 0 && sizeClass < kSizeClasses && size >= sizeof(void*));
    if (void* slot = free_[sizeClass]) {
      unpoisonMemory(slot, size);
      free_[sizeClass] = *static_cast<void**>(slot);
      return slot;
    }
    if (static_cast<std::size_t>(end_ - cursor_) < size) _newBlock(size);
    void* slot = cursor_;
    cursor_ += size;
    return slot;
  }

  // Gives back a slot from allocate, with its size and class.
  void release(void* slot, std::size_t size, int sizeClass) noexcept {
    TESK_PRECONDITION(sizeClass >= 0 && sizeClass < kSizeClasses && size >= sizeof(void*));
    *static_cast<void**>(slot) = free_[sizeClass];
    free_[sizeClass] = slot;
    poisonMemory(slot, size);
  }

  void releaseAll() noexcept {
    Block* block = blocks_;
    while (block != nullptr) {
      Block* previous = block->previous;
      unpoisonMemory(block, block->size);
      releasePages(block, block->size);
      block = previous;
    }
    blocks_ = nullptr;
    cursor_ = end_ = nullptr;
    nextBlockSize_ = kFirstBlockSize;
    for (void*& head : free_) head = nullptr;
  }

 private:
  struct alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) Block {
    Block* previous;
    std::size_t size;
  };
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kFirstBlockSize = kPage;
  static constexpr std::size_t kMaxBlockSize = std::size_t{16} << 20;

  void _newBlock(std::size_t slotSize) {
    std::size_t size = nextBlockSize_;
    if (size < sizeof(Block) + slotSize) size = (sizeof(Block) + slotSize + kPage - 1) / kPage * kPage;
    auto* block = static_cast<Block*>(allocatePages(size));
    adviseHugePages(block, size);
    block->previous = blocks_;
    block->size = size;
    blocks_ = block;
    cursor_ = reinterpret_cast<std::byte*>(block) + sizeof(Block);
    end_ = reinterpret_cast<std::byte*>(block) + size;
    if (nextBlockSize_ < kMaxBlockSize) nextBlockSize_ *= 2;
  }

  Block* blocks_ = nullptr;
  std::byte* cursor_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t nextBlockSize_ = kFirstBlockSize;
  void* free_[kSizeClasses] = {};
};

}  // namespace detail

}  // namespace tesk
