/*
 * Holds the colour of loop k of n against written-out values, also for k at and past n and at the
 * 64-bit limit.
 */
#include "picture/chart/style.h"

#include <gtest/gtest.h>

namespace {

using picture::Rgb;

TEST(LoopColour, RunsFromThePaletteStartToItsEndAndOnWithEachChannelHeldAt255) {
    struct Case { std::uint64_t n; Rgb want[6]; };
    // The n colours lie n - 1 equal steps apart, rounded: for n=4, k=1 red is 89 + 128/3, which
    // gives 132. From k = n on the same step continues; with n=1 there is no step.
    Case const cases[] = {
        {1, {{89, 79, 66}, {89, 79, 66}, {89, 79, 66}, {89, 79, 66}, {89, 79, 66}, {89, 79, 66}}},
        {2, {{89, 79, 66}, {217, 119, 87}, {255, 159, 108}, {255, 199, 129}, {255, 239, 150}, {255, 255, 171}}},
        {3, {{89, 79, 66}, {153, 99, 77}, {217, 119, 87}, {255, 139, 98}, {255, 159, 108}, {255, 179, 119}}},
        {4, {{89, 79, 66}, {132, 92, 73}, {174, 106, 80}, {217, 119, 87}, {255, 132, 94}, {255, 146, 101}}},
        {5, {{89, 79, 66}, {121, 89, 71}, {153, 99, 77}, {185, 109, 82}, {217, 119, 87}, {249, 129, 92}}},
    };
    for (Case const& c : cases) {
        for (std::uint64_t k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "n=" << c.n << " k=" << k);
            EXPECT_EQ(picture::loop_colour(k, c.n), c.want[k]);
        }
    }
    EXPECT_EQ(picture::loop_colour(1000, 2), (Rgb{255, 255, 255}));
    // A plain 64-bit product of k and a channel's step would wrap round here.
    EXPECT_EQ(picture::loop_colour(UINT64_MAX, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(picture::loop_colour(UINT64_MAX, UINT64_MAX), (Rgb{217, 119, 87}));
}

}  // namespace
