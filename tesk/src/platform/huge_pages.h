#pragma once

// Large buffers that are filled at once (a whole box file, the blocks of
// the index's node pool) pay one page fault per 4 KiB page on first touch.
// Where transparent huge pages are enabled on request, asking for them on
// such a buffer turns that into one fault per 2 MiB. Elsewhere this does
// nothing.

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tesk {

// Below this a buffer is not worth the advice.
inline constexpr std::size_t kHugePageAdviceMinimum = std::size_t{4} << 20;

// Advises huge pages for the 2 MiB-aligned part of [data, data + size). The
// advice is a hint: its failure changes nothing and is ignored.
inline void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size < kHugePageAdviceMinimum) return;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first) { (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); }
#endif
}

}  // namespace tesk
