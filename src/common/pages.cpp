#include "common/pages.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace common {

PageBuffer allocate_pages(std::size_t bytes, Fill fill) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    if (bytes >= huge_page / 2 && bytes <= SIZE_MAX - huge_page) {
        std::size_t const whole_pages = (bytes + huge_page - 1) / huge_page * huge_page;
        void* block = nullptr;
        if (posix_memalign(&block, huge_page, whole_pages) != 0) return nullptr;
        (void)madvise(block, whole_pages, MADV_HUGEPAGE);  // before the first touch, which the zeroing is
        if (fill == Fill::zeroes) std::memset(block, 0, bytes);
        return PageBuffer{static_cast<std::uint8_t*>(block)};
    }
#endif
    return PageBuffer{static_cast<std::uint8_t*>(fill == Fill::zeroes ? std::calloc(bytes, 1) : std::malloc(bytes))};
}

void map_pages(void* block, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Whole pages within the block; a kernel before 5.14 refuses, and the pages fault in as they are touched.
    constexpr std::uintptr_t page = 4096;
    auto const first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    auto const end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
    if (first < end) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace common
