// Blocks for the run's large buffers: zeroed when asked, usable whole, on huge pages or not.

#include "common/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

TEST(AllocatePages, GivesZeroedBlocksBelowAndAboveTheHugePageSize) {
    for (std::size_t const bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20, (std::size_t{5} << 20) + 3}) {
        SCOPED_TRACE(bytes);
        common::PageBuffer const block = common::allocate_pages(bytes);
        ASSERT_TRUE(block);
        EXPECT_TRUE(std::all_of(block.get(), block.get() + bytes, [](std::uint8_t byte) { return byte == 0; }));
        // Left as it comes, a block is still every byte asked for (the sanitizers watch the ends).
        common::PageBuffer const unfilled = common::allocate_pages(bytes, common::Fill::none);
        ASSERT_TRUE(unfilled);
        std::memset(unfilled.get(), 0xA5, bytes);
        EXPECT_EQ(unfilled[bytes - 1], 0xA5);
    }
}

}  // namespace
