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

// A vector of every size the allocator treats apart, from the heap and on huge pages, appended to with its
// room committed a stretch ahead, reserved or not, and filled at once: it holds what was put in it.
TEST(PageAllocator, HoldsWhatAVectorPutsInIt) {
    for (std::size_t const count : {std::size_t{3}, std::size_t{20000}, std::size_t{300000}}) {
        for (bool const reserved : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (reserved ? ", reserved" : ", grown"));
            common::PageVector<std::uint32_t> numbers;
            if (reserved) numbers.reserve(count + 5);
            for (std::uint32_t k = 0; k < count; ++k) common::append(numbers, k * 7);
            common::PageVector<std::uint32_t> const copy = numbers;
            ASSERT_EQ(copy.size(), count);
            for (std::uint32_t k = 0; k < count; ++k) ASSERT_EQ(copy[k], k * 7);
            common::assign_filled(numbers, count / 2 + 1, std::uint32_t{9});
            ASSERT_EQ(numbers.size(), count / 2 + 1);
            EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(), [](std::uint32_t n) { return n == 9; }));
        }
    }
}

}  // namespace
