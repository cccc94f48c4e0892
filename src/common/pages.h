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

// The allocator of the arrays that grow with the input: those of a megabyte or more are laid on huge
// pages, so that a million node records fault a thousand pages in, not thirteen thousand. Nothing is
// mapped ahead: a page is committed when it is first written, so an array commits memory as it grows
// into its room, and room that is reserved but never filled costs none (bench/README.md).
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(PageAllocator<U> const&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        std::size_t const bytes = count * sizeof(T);
        PageBuffer block = allocate_pages(bytes, Fill::none);  // a vector fills what it uses
        if (!block) throw std::bad_alloc();
        return reinterpret_cast<T*>(block.release());
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }
    template <class U>
    bool operator==(PageAllocator<U> const&) const noexcept { return true; }
};

template <class T>
using PageVector = std::vector<T, PageAllocator<T>>;

}  // namespace common
