/*
 * Checks the picture height computed from a count of text lines: exact values up to the largest
 * that fits, and the error message for counts beyond it.
 */
#include "picture/page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// A PNG stores its height in 31 bits: a taller picture is refused before any file is touched.
TEST(CanvasHeight, GrowsByFortyPerLineUpToThePngLimit) {
    struct Case { std::size_t lines; std::uint32_t want; };
    // 900 + 40 * 53687068 = 2147483620 still fits; one more line would make 2147483660, past
    // 2147483647.
    Case const cases[] = {{0, 900}, {1, 940}, {2, 980}, {3, 1020}, {53687068, 2147483620}};
    for (Case const& c : cases) {
        common::Result<std::uint32_t> const height = picture::canvas_height(c.lines);
        ASSERT_TRUE(height.ok()) << c.lines;
        EXPECT_EQ(height.value(), c.want);
        EXPECT_LE(height.value(), picture::max_picture_height);
    }
    // With a 64-bit size_t, 900 + 40 * lines wraps to 860 for the largest count, so a limit tested
    // after multiplying would miss it.
    for (std::size_t const lines : {std::size_t{53687069}, std::numeric_limits<std::size_t>::max()}) {
        common::Result<std::uint32_t> const height = picture::canvas_height(lines);
        ASSERT_FALSE(height.ok()) << lines;
        EXPECT_EQ(height.error().message, "a picture of " + std::to_string(lines) +
                                              " lines of loop list text is too tall: a PNG holds at most "
                                              "2147483647 rows, 53687068 lines");
    }
}

}  // namespace
