#pragma once
// Memory for the few large buffers and arrays of a run, laid on huge pages where the system has them.

#include <algorithm>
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
// pages, so that a million node records fault a thousand pages in, not thirteen thousand. It maps
// nothing ahead: room is committed as it is written (append, assign_filled), and room that is reserved
// but never reached costs nothing (bench/README.md).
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

// Maps the pages of a stretch of a block that is about to be written whole in one system call, where each
// page would otherwise fault in on its own at its first touch.
void map_pages(void* block, std::size_t bytes);

// How far ahead of an array's last element its room is committed as it grows: 64 KiB, sixteen pages in one
// system call, where each would otherwise fault in at its first touch (bench/README.md).
inline constexpr std::size_t committed_ahead = std::size_t{64} << 10;

// Commits the stretch of the vector's room that its next element starts, as far as its room goes. Out
// of line: it is called once a stretch, and the appends that call it must stay small enough to inline.
template <class T>
[[gnu::noinline]] void commit_stretch(PageVector<T>& vector) {
    std::size_t const size = vector.size();
    if (size < vector.capacity())
        map_pages(vector.data() + size, std::min(committed_ahead / sizeof(T), vector.capacity() - size) * sizeof(T));
}

// Appends to an array that grows with the input: where it reaches a new stretch of its room, the stretch is
// committed at once. Room it never reaches is never committed.
template <class T>
inline void append(PageVector<T>& vector, T const& value) {
    if (vector.size() % (committed_ahead / sizeof(T)) == 0) [[unlikely]]
        commit_stretch(vector);
    vector.push_back(value);
}

// Count copies of value, all written at once, so all their room is committed at once.
template <class T>
void assign_filled(PageVector<T>& vector, std::size_t count, T const& value) {
    vector.clear();
    vector.reserve(count);
    map_pages(vector.data(), count * sizeof(T));
    vector.assign(count, value);
}

}  // namespace common
