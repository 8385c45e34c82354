#include <cstdint>
#include <new>

#include "platform/page_memory.h"
#include "platform/windows_include.h"
#include "util/precondition.h"

namespace tesk {

void* allocatePages(std::size_t size, std::size_t alignment) {
  TESK_PRECONDITION(size % 4096 == 0);
  TESK_PRECONDITION(alignment >= 4096 && (alignment & (alignment - 1)) == 0);
  // Windows hands out regions at multiples of 64 KiB; a larger alignment
  // takes a region reserved with room to spare, whose aligned part is then
  // taken alone. Another thread may take that part in between: try again.
  if (alignment <= 65536) {
    void* data = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (data == nullptr) throw std::bad_alloc();
    return data;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    void* reserved = ::VirtualAlloc(nullptr, size + alignment, MEM_RESERVE, PAGE_NOACCESS);
    if (reserved == nullptr) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t aligned = (begin + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    ::VirtualFree(reserved, 0, MEM_RELEASE);
    void* data =
        ::VirtualAlloc(reinterpret_cast<void*>(aligned), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (data != nullptr) return data;
  }
  throw std::bad_alloc();
}

void releasePages(void* data, std::size_t) noexcept { ::VirtualFree(data, 0, MEM_RELEASE); }

}  // namespace tesk
