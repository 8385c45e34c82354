#pragma once

// Memory for frames: slots of one size class (a multiple of 8 bytes) cut
// from large blocks of that class instead of one general-purpose allocation
// per frame. A box holds one frame per entry, so this saves the allocator's
// header and rounding on every entry and makes loading a box a run of slot
// cuts. Huge pages are advised for every block of a class after the
// thread's first one. Blocks are pages of their own (page_memory.h). Slots
// above kMaxSlotSize come from the general allocator.
//
// Each thread that makes frames has slabs of its own, and a frame goes back
// to the slab of the thread that made it: release a frame on that thread
// (the engine's thread; frames never leave it). A block whose slots are all
// free returns to the system, except for one spare kept per thread so that
// a box whose size hovers at a block boundary does not allocate and free a
// block on every write.

#include <cstddef>

namespace tesk::detail {

// Slots are aligned to this, not to the allocator's 16 bytes: a frame
// needs no more, and rounding its size up to 16 would waste 8 bytes a frame.
inline constexpr std::size_t kSlotAlignment = 8;

inline constexpr std::size_t kMaxSlotSize = 320;

// A slot of at least `size` bytes aligned to kSlotAlignment.
void* allocateFrameSlot(std::size_t size);
// Gives back a slot, with the size it was asked for.
void releaseFrameSlot(void* slot, std::size_t size) noexcept;

}  // namespace tesk::detail
