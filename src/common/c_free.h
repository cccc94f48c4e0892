#pragma once

#include <memory>

namespace common {

// Lets std::unique_ptr own a handle of a C library that is released by a free function.
template <auto Free>
struct CFree {
    template <class T>
    void operator()(T* p) const noexcept { Free(p); }
};

}  // namespace common
