#include "picture/chart/frame.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using picture::ChartPoint;
using picture::PixelPoint;

TEST(ChartToPixel, MapsTheChartRangesOntoThePlotAndClampsTheRestToItsBorder) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double huge = std::numeric_limits<double>::max();
    struct Case { ChartPoint chart; PixelPoint want; };
    Case const cases[] = {
        {{0, 0}, {10, 789}},          {{800, 800}, {789, 10}},     {{0, 800}, {10, 10}},
        {{800, 0}, {789, 789}},       {{400, 400}, {399, 400}},    {{700, 400}, {691, 400}},
        {{100, 400}, {107, 400}},     {{400, 700}, {399, 108}},    {{400, 100}, {399, 692}},
        // Off the chart ranges: pulled onto the border of the plotting rectangle.
        {{802, 400}, {790, 400}},     {{-5, 400}, {10, 400}},      {{400, -5}, {399, 790}},
        {{400, 805}, {399, 10}},      {{1e300, -1e300}, {790, 790}}, {{-1e300, 1e300}, {10, 10}},
        {{huge, huge}, {790, 10}},    {{-huge, -huge}, {10, 790}},  {{inf, -inf}, {790, 790}},
        {{-inf, inf}, {10, 10}},      {{3e9, -3e9}, {790, 790}},
        // NaN has no direction: it takes the start of the span.
        {{nan, nan}, {10, 789}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.chart.x << ", " << c.chart.y << ")");
        EXPECT_EQ(picture::chart_to_pixel(c.chart), c.want);
    }
}

// x = 681 * 800 / 779 is exactly on column 691; a hair short of it still counts as that column,
// a visible step short does not. Likewise for rows, in the other direction.
TEST(ChartToPixel, ToleratesAHairShortOfAWholePixel) {
    double const on_pixel = 681.0 * 800.0 / 779.0;
    EXPECT_EQ(picture::chart_to_pixel({on_pixel - 1e-6, 400}).column, 691);
    EXPECT_EQ(picture::chart_to_pixel({on_pixel - 0.01, 400}).column, 690);
    EXPECT_EQ(picture::chart_to_pixel({400, on_pixel - 1e-6}).row, 108);
    EXPECT_EQ(picture::chart_to_pixel({400, on_pixel - 0.01}).row, 109);
}

}  // namespace
