// Boxes: one convention, the right and bottom one past the last pixel, and the operations on it.

#include "picture/paint/geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using picture::PixelBox;

TEST(PixelBox, HoldsItsLeftAndTopButNotItsRightAndBottom) {
    PixelBox const box{2, 3, 5, 7};
    EXPECT_EQ(box.width(), 3);
    EXPECT_EQ(box.height(), 4);
    EXPECT_TRUE(box.contains({2, 3}));
    EXPECT_TRUE(box.contains({4, 6}));
    EXPECT_FALSE(box.contains({5, 6}));
    EXPECT_FALSE(box.contains({4, 7}));
    EXPECT_FALSE(box.contains({1, 3}));
    // No width or no height is enough to make a box empty, whatever the other side measures.
    EXPECT_TRUE((PixelBox{2, 3, 2, 7}.empty()));
    EXPECT_TRUE((PixelBox{2, 3, 5, 3}.empty()));
    EXPECT_TRUE(PixelBox{}.empty());
    // INT_MAX - 1 is the last coordinate a box can hold, because its right and bottom are ints
    // lying one past the last pixel.
    EXPECT_TRUE(picture::every_pixel.contains({INT_MIN, INT_MIN}));
    EXPECT_TRUE(picture::every_pixel.contains({INT_MAX - 1, INT_MAX - 1}));
}

TEST(PixelBox, JoinsAndCutsAsPlainSetsOfPixelsWould) {
    struct Case { PixelBox a, b, joined, cut; };
    Case const cases[] = {
        {{0, 0, 4, 4}, {2, 2, 6, 6}, {0, 0, 6, 6}, {2, 2, 4, 4}},
        {{0, 0, 4, 4}, {4, 0, 6, 4}, {0, 0, 6, 4}, {4, 0, 4, 4}},   // side by side: nothing in common
        {{0, 0, 4, 4}, {1, 1, 2, 2}, {0, 0, 4, 4}, {1, 1, 2, 2}},
        {{0, 0, 4, 4}, {9, 9, 9, 12}, {0, 0, 4, 4}, {9, 9, 4, 4}},  // an empty box adds nothing
        {{}, {3, 4, 5, 6}, {3, 4, 5, 6}, {3, 4, 0, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.left << "," << c.a.top << " " << c.b.left << "," << c.b.top);
        EXPECT_EQ(c.a.joined(c.b), c.joined);
        EXPECT_EQ(c.b.joined(c.a), c.joined);
        // Corners of an empty cut are not compared, only its emptiness: cutting 0..4 to 9..9 may
        // give left 9 and right 4, and other corners would hold no pixels just as well.
        EXPECT_EQ(c.a.cut_to(c.b).empty(), c.cut.empty());
        if (!c.cut.empty()) {
            EXPECT_EQ(c.a.cut_to(c.b), c.cut);
        }
        // From -1 to 12 the scan takes in pixels outside the boxes on each side, so a result that
        // is too large shows up too.
        for (int row = -1; row < 13; ++row)
            for (int column = -1; column < 13; ++column) {
                bool const in_a = c.a.contains({column, row});
                bool const in_b = c.b.contains({column, row});
                ASSERT_EQ(c.a.cut_to(c.b).contains({column, row}), in_a && in_b) << column << ", " << row;
                // Checked one way only, since a join is the rectangle around both boxes and may
                // hold pixels of neither: (5, 0) in the first case.
                if (in_a || in_b) {
                    ASSERT_TRUE(c.a.joined(c.b).contains({column, row})) << column << ", " << row;
                }
            }
    }
}

}  // namespace
