#pragma once

// Memory for frames: fixed-size slots cut from large blocks instead of one
// general-purpose allocation per frame. A box holds one frame per entry, so
// this saves the allocator's header and rounding on every entry and makes
// loading a box a run of slot cuts. Huge pages are advised for every block
// after a thread's first one.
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

// A slot of `size` bytes aligned to kSlotAlignment; the size is the same for
// every call of a program (that of a frame).
void* allocateFrameSlot(std::size_t size);
void releaseFrameSlot(void* slot) noexcept;

}  // namespace tesk::detail
