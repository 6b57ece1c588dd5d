#pragma once
// The largest block the stand-in's allocators attempt. A block larger than
// the machine's memory cannot be had anyway, and asking the host allocator
// for it may end the process (a sanitizer's allocator aborts) instead of
// failing the call as Windows fails it.

#include <unistd.h>

#include <wintypes.h>

namespace pal::detail {

inline SIZE_T LargestBlock() {
  static const SIZE_T largest = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<SIZE_T>(pages) * static_cast<SIZE_T>(pageSize) : SIZE_T{1} << 36;
  }();
  return largest;
}

}  // namespace pal::detail
