/*
 * Takes blocks straight from mmap and returns them with munmap. An alignment above 4 KiB is met by
 * mapping too much and trimming both ends, so releasePages needs just the block's address and
 * size.
 */
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/page_memory.h"
#include "util/precondition.h"

namespace tesk {

void* allocatePages(std::size_t size, std::size_t alignment) {
  TESK_PRECONDITION(size % 4096 == 0);
  TESK_PRECONDITION(alignment >= 4096 && (alignment & (alignment - 1)) == 0);
  // Map enough to hold an aligned block, then unmap what lies around it.
  const std::size_t extra = alignment > 4096 ? alignment : 0;
  void* mapped = ::mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  // Rounds up to the next multiple: with alignment 0x10000, begin 0x7001000 becomes 0x7010000, so
  // 0xF000 bytes are cut in front and 0x1000 behind.
  const std::uintptr_t aligned = (begin + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  if (aligned > begin) ::munmap(mapped, aligned - begin);
  const std::uintptr_t end = begin + size + extra;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  return reinterpret_cast<void*>(aligned);
}

void releasePages(void* data, std::size_t size) noexcept { ::munmap(data, size); }

}  // namespace tesk
