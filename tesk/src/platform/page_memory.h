#pragma once

// Memory for the large blocks that hold a box's entries (the index's node
// pool, the frame slabs), taken from the system page by page instead of
// from the general allocator. A block then always starts as fresh pages,
// wherever the allocator's heap stands after earlier work in the process,
// and goes back to the system as soon as it is released: opening a box
// costs the same in a fresh process and in one that has written and closed
// other boxes before.

#include <cstddef>

namespace tesk {

// `size` bytes (a multiple of 4 KiB) of zeroed pages whose address is a
// multiple of `alignment` (a power of two, at least 4 KiB). Raises
// std::bad_alloc when the system has no room.
void* allocatePages(std::size_t size, std::size_t alignment = 4096);
// Gives back pages from allocatePages, with the size they were asked for.
void releasePages(void* data, std::size_t size) noexcept;

}  // namespace tesk
