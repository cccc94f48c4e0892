#pragma once
// Zeroed memory for the few large buffers of a run, laid on huge pages where the system has them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/c_free.h"

namespace common {

using PageBuffer = std::unique_ptr<std::uint8_t[], CFree<std::free>>;

// A block of bytes, zeroed unless asked otherwise, or null when it cannot be had. Each 4 KiB page of a
// fresh block costs a page fault when first touched, dear on a virtual machine; a block of a megabyte or
// more is asked for on huge pages instead (only a hint, on Linux), so that it costs one (bench/README.md).
// A block left as it comes is touched only where it is written.
enum class Fill { zeroes, none };
PageBuffer allocate_pages(std::size_t bytes, Fill fill = Fill::zeroes);

}  // namespace common
