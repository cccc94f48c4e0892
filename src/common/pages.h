#pragma once
// Memory for the few large buffers and arrays of a run, laid on huge pages where the system has them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "common/c_free.h"

namespace common {

using PageBuffer = std::unique_ptr<std::uint8_t[], CFree<std::free>>;

// A block of bytes, zeroed unless asked otherwise, or null when it cannot be had. Each 4 KiB page of a
// fresh block costs a page fault when first touched, dear on a virtual machine; a block of a megabyte or
// more is asked for on huge pages instead (only a hint, on Linux), so that it costs one (bench/README.md).
// A block left as it comes is touched only where it is written.
enum class Fill { zeroes, none };
PageBuffer allocate_pages(std::size_t bytes, Fill fill = Fill::zeroes);

// Maps the pages of a block that is about to be written whole in one system call, where each page would
// otherwise fault in on its own at its first touch.
void map_pages(void* block, std::size_t bytes);

// The allocator of the arrays that grow with the input, which are written whole: those of a megabyte or
// more are laid on huge pages, and the pages of those of 64 KiB or more mapped at once, so that a
// million node records fault a few dozen pages in, not thousands (bench/README.md).
template <class T>
struct PageAllocator {
    static constexpr std::size_t mapped_at_once = std::size_t{64} << 10;
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(PageAllocator<U> const&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        std::size_t const bytes = count * sizeof(T);
        PageBuffer block = allocate_pages(bytes, Fill::none);  // a vector fills what it uses
        if (!block) throw std::bad_alloc();
        if (bytes >= mapped_at_once) map_pages(block.get(), bytes);
        return reinterpret_cast<T*>(block.release());
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }
    template <class U>
    bool operator==(PageAllocator<U> const&) const noexcept { return true; }
};

template <class T>
using PageVector = std::vector<T, PageAllocator<T>>;

}  // namespace common
