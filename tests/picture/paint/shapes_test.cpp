#include "picture/paint/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>

namespace {

using picture::PixelPoint;
using picture::Rgb;

constexpr Rgb ink{200, 10, 20};

// The pixels a shape may cover, as (column, row), and the rectangle of a band parallel to an axis.
using PixelSet = std::set<std::pair<int, int>>;

PixelSet rectangle(int left, int top, int right, int bottom) {
    PixelSet pixels;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) pixels.insert({column, row});
    return pixels;
}

class Shapes : public testing::Test {
protected:
    std::unique_ptr<picture::Canvas> canvas = picture::Canvas::create(16, 16).value();

    PixelSet inked() const {
        PixelSet pixels;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                if (canvas->at(column, row) == ink) pixels.insert({column, row});
        return pixels;
    }
};

// Corners move by width / 2 and round halves away from zero, so an odd width reaches one row
// further down (or one column further right) than up, whichever way the band runs.
TEST_F(Shapes, AnAxisParallelBandCoversAnExactRectangle) {
    struct Case { PixelPoint from, to; int width; PixelSet want; };
    Case const cases[] = {
        {{2, 8}, {13, 8}, 4, rectangle(2, 6, 13, 10)},  {{13, 8}, {2, 8}, 4, rectangle(2, 6, 13, 10)},
        {{2, 8}, {13, 8}, 5, rectangle(2, 6, 13, 11)},  {{13, 8}, {2, 8}, 5, rectangle(2, 6, 13, 11)},
        {{8, 2}, {8, 13}, 4, rectangle(6, 2, 10, 13)},  {{8, 13}, {8, 2}, 5, rectangle(6, 2, 11, 13)},
        {{3, 3}, {4, 3}, 4, rectangle(3, 1, 4, 5)},
        // Clipped at each edge of the canvas.
        {{-5, 0}, {20, 0}, 4, rectangle(0, 0, 15, 2)}, {{-5, 15}, {20, 15}, 4, rectangle(0, 13, 15, 15)},
        {{0, -5}, {0, 20}, 4, rectangle(0, 0, 2, 15)}, {{15, -5}, {15, 20}, 5, rectangle(13, 0, 15, 15)},
        {{INT_MIN, 8}, {INT_MAX, 8}, 4, rectangle(0, 6, 15, 10)},
        // Nothing left on the canvas, and a line of no length.
        {{-20, -20}, {-10, -20}, 4, {}},  {{30, 3}, {30, 12}, 5, {}},  {{7, 7}, {7, 7}, 5, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.from.column << ", " << c.from.row << ") to (" << c.to.column
                                        << ", " << c.to.row << ") width " << c.width);
        canvas->fill({});
        picture::fill_band(*canvas, c.from, c.to, c.width, ink);
        EXPECT_EQ(inked(), c.want);
    }
}

TEST_F(Shapes, ADiagonalBandCoversItsCentreLineWithSquareEnds) {
    picture::fill_band(*canvas, {2, 2}, {13, 13}, 4, ink);
    PixelSet const pixels = inked();
    for (int i = 2; i <= 13; ++i) EXPECT_TRUE(pixels.contains({i, i})) << i;
    EXPECT_TRUE(pixels.contains({7, 8}));
    EXPECT_TRUE(pixels.contains({8, 7}));
    EXPECT_TRUE(pixels.contains({6, 8}));   // 2 / sqrt(2) ~ 1.4 from the centre line
    EXPECT_FALSE(pixels.contains({5, 9}));  // 2.8 from it
    EXPECT_FALSE(pixels.contains({10, 5}));
    EXPECT_FALSE(pixels.contains({1, 1}));  // past the square ends: no caps
    EXPECT_FALSE(pixels.contains({14, 14}));
    EXPECT_FALSE(pixels.contains({2, 13}));
    EXPECT_FALSE(pixels.contains({13, 2}));
}

// Checks the whole canvas against the rule itself, discs cut by every edge included.
TEST_F(Shapes, ADiscCoversExactlyThePixelsWithinItsRadius) {
    struct Case { PixelPoint centre; int radius; };
    Case const cases[] = {
        {{7, 7}, 3},   {{8, 8}, 0},   {{7, 7}, 30},  {{0, 0}, 3},   {{15, 15}, 4},  {{-2, 7}, 4},
        {{7, 17}, 3},  {{20, 7}, 3},  {{7, -30}, 3}, {{7, 7}, -1},  {{1000000, -1000000}, 5},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre (" << c.centre.column << ", " << c.centre.row << ") radius "
                                        << c.radius);
        canvas->fill({});
        picture::fill_disc(*canvas, c.centre, c.radius, ink);
        PixelSet want;
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 16; ++column) {
                long long const dx = column - static_cast<long long>(c.centre.column);
                long long const dy = row - static_cast<long long>(c.centre.row);
                if (c.radius >= 0 && dx * dx + dy * dy <= static_cast<long long>(c.radius) * c.radius)
                    want.insert({column, row});
            }
        }
        EXPECT_EQ(inked(), want);
    }
}

TEST_F(Shapes, ADiscOfRadiusThreeHasItsKnownShape) {
    picture::fill_disc(*canvas, {7, 7}, 3, ink);
    PixelSet const pixels = inked();
    EXPECT_EQ(pixels.size(), 29u);  // rows of 1, 5, 5, 7, 5, 5, 1 pixels
    EXPECT_TRUE(pixels.contains({4, 7}));
    EXPECT_TRUE(pixels.contains({7, 10}));
    EXPECT_TRUE(pixels.contains({5, 5}));
    EXPECT_FALSE(pixels.contains({5, 4}));
    EXPECT_FALSE(pixels.contains({3, 7}));
}

// Far-off centres and the largest radius: still exactly the rule, with nothing overflowing. Only
// the centre's own row reaches out to column 0 (dx = -INT_MAX); every other row stops at column 1.
TEST_F(Shapes, ADiscFarOffOrHugeKeepsToTheRuleWithoutOverflow) {
    picture::fill_disc(*canvas, {INT_MAX, 8}, INT_MAX, ink);
    PixelSet want = rectangle(1, 0, 15, 15);
    want.insert({0, 8});
    EXPECT_EQ(inked(), want);
    canvas->fill({});
    picture::fill_disc(*canvas, {INT_MIN, INT_MAX}, INT_MAX, ink);
    EXPECT_TRUE(inked().empty());
}

// The band rule done the plain way, row by row: the rounded corners, where each edge crosses the row
// by one division, every column from the lowest crossing (rounded up) to the highest (rounded down).
void plain_band(picture::Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour) {
    if (from == to) return;
    double const dx = static_cast<double>(to.column) - from.column;
    double const dy = static_cast<double>(to.row) - from.row;
    double const length = std::sqrt(dx * dx + dy * dy);
    double const off_x = -dy / length * (width / 2.0);
    double const off_y = dx / length * (width / 2.0);
    auto const corner = [](PixelPoint p, double ox, double oy) {
        return std::pair{std::round(p.column + ox), std::round(p.row + oy)};
    };
    std::pair<double, double> const quad[] = {corner(from, off_x, off_y), corner(to, off_x, off_y),
                                              corner(to, -off_x, -off_y), corner(from, -off_x, -off_y)};
    for (int row = 0; row < static_cast<int>(canvas.height()); ++row) {
        double low = INFINITY;
        double high = -INFINITY;
        for (int i = 0; i < 4; ++i) {
            auto const [pc, pr] = quad[i];
            auto const [qc, qr] = quad[(i + 1) % 4];
            if (row < std::min(pr, qr) || row > std::max(pr, qr)) continue;
            if (pr == qr) {
                low = std::min({low, pc, qc});
                high = std::max({high, pc, qc});
                continue;
            }
            double const column = pc + (row - pr) * (qc - pc) / (qr - pr);
            low = std::min(low, column);
            high = std::max(high, column);
        }
        double const first = std::max(std::ceil(low), 0.0);
        double const last = std::min(std::floor(high), canvas.width() - 1.0);
        if (first <= last) canvas.fill_span({row, static_cast<int>(first), static_cast<int>(last) + 1}, colour);
    }
}

// Whatever the direction, length and width, and wherever the ends, near the canvas or far beyond it.
TEST(BandSpans, MatchTheRuleDoneThePlainWay) {
    auto fast = picture::Canvas::create(120, 90).value();
    auto plain = picture::Canvas::create(120, 90).value();
    std::mt19937 random(20261215);
    auto coordinate = [&random](int spread) { return std::uniform_int_distribution<int>(-spread, spread)(random) + 60; };
    for (int round = 0; round < 20000; ++round) {
        int const spread = round % 100 == 0 ? 1 << 21 : round % 3 == 0 ? 400 : 80;
        PixelPoint const from{coordinate(spread), coordinate(spread)};
        PixelPoint const to = round % 7 == 0 ? PixelPoint{from.column + coordinate(3) - 60, from.row + coordinate(3) - 60}
                                             : PixelPoint{coordinate(spread), coordinate(spread)};
        int const width = std::uniform_int_distribution<int>(1, 9)(random);
        fast->fill({});
        plain->fill({});
        picture::fill_band(*fast, from, to, width, ink);
        plain_band(*plain, from, to, width, ink);
        ASSERT_EQ(std::memcmp(fast->data(), plain->data(), fast->row_bytes() * fast->height()), 0)
            << "(" << from.column << ", " << from.row << ") to (" << to.column << ", " << to.row << ") width " << width;
    }
}

// The ends given either way round: the corners are the same, and so is every pixel.
TEST(BandSpans, AreTheSameEitherWayRound) {
    auto forward = picture::Canvas::create(120, 90).value();
    auto backward = picture::Canvas::create(120, 90).value();
    std::mt19937 random(7);
    auto coordinate = [&random](int spread) { return std::uniform_int_distribution<int>(-spread, spread)(random) + 60; };
    for (int round = 0; round < 5000; ++round) {
        int const spread = round % 50 == 0 ? 1 << 21 : 100;
        PixelPoint const from{coordinate(spread), coordinate(spread)};
        PixelPoint const to{coordinate(spread), coordinate(spread)};
        int const width = std::uniform_int_distribution<int>(1, 9)(random);
        forward->fill({});
        backward->fill({});
        picture::fill_band(*forward, from, to, width, ink);
        picture::fill_band(*backward, to, from, width, ink);
        ASSERT_EQ(std::memcmp(forward->data(), backward->data(), forward->row_bytes() * forward->height()), 0)
            << "(" << from.column << ", " << from.row << ") to (" << to.column << ", " << to.row << ") width " << width;
    }
}

// Where band_covered says so, no pixel of the narrow band escapes the wide band and the discs on its
// ends, drawn over it.
class BandCovered : public testing::Test {
protected:
    std::unique_ptr<picture::Canvas> canvas = picture::Canvas::create(400, 400).value();

    // How many pixels of the narrow band are left showing, or -1 when band_covered makes no claim.
    int escaping(PixelPoint from, PixelPoint to, int narrow, int wide, int radius) {
        if (!picture::band_covered(from, to, narrow, wide, radius)) return -1;
        canvas->fill({});
        picture::fill_band(*canvas, from, to, narrow, ink);
        picture::fill_band(*canvas, to, from, wide, {});
        picture::fill_disc(*canvas, from, radius, {});
        picture::fill_disc(*canvas, to, radius, {});
        int left = 0;
        int const reach = narrow + 2;
        for (int row = std::min(from.row, to.row) - reach; row <= std::max(from.row, to.row) + reach; ++row)
            for (int column = std::min(from.column, to.column) - reach; column <= std::max(from.column, to.column) + reach; ++column)
                left += canvas->at(column, row) == ink;
        return left;
    }
};

TEST_F(BandCovered, LetsNoPixelEscapeWhereItSaysSo) {
    std::mt19937 random(20261216);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int claimed = 0;
    int refused = 0;
    for (int round = 0; round < 6000; ++round) {
        PixelPoint const from{pick(100, 300), pick(100, 300)};
        // Lines along an axis, where odd widths round to one side, short lines, where the slanted ends
        // matter most, and long ones, all with discs too small to hide more than their ends.
        int const spread = round % 3 == 0 ? 20 : 90;
        PixelPoint to{from.column + pick(-spread, spread), from.row + pick(-spread, spread)};
        if (round % 5 == 0) (pick(0, 1) ? to.column : to.row) = round % 2 ? from.column : from.row;
        int const narrow = pick(1, 9);
        int const wide = std::max(1, narrow + pick(-2, 3));
        int const radius = pick(0, 4);
        SCOPED_TRACE(testing::Message() << "(" << from.column << ", " << from.row << ") to (" << to.column << ", "
                                        << to.row << ") widths " << narrow << ", " << wide << " radius " << radius);
        int const left = escaping(from, to, narrow, wide, radius);
        if (left < 0) ++refused;
        else ++claimed;
        ASSERT_LE(left, 0);
    }
    // Both answers come up, so both are tried.
    EXPECT_GT(claimed, 1000);
    EXPECT_GT(refused, 1000);
}

// The chart's case, a link of 4 pixels under a segment of 5 with discs of radius 30: covered whichever
// way the line runs and wherever it starts on the plotting rectangle. Rounding may tilt the narrow band's
// square ends past the wide one's, but no farther than a disc reaches.
TEST_F(BandCovered, FindsALinkUnderItsSegmentAndDiscsWhateverItsDirection) {
    PixelPoint const starts[] = {{10, 10}, {10, 790}, {400, 401}, {790, 10}, {789, 790}};
    int checked = 0;
    for (PixelPoint const from : starts) {
        for (int column = 10; column <= 790; ++column)
            for (int row = 10; row <= 790; ++row) {
                PixelPoint const to{column, row};
                if (!picture::band_covered(from, to, 4, 5, 30))
                    FAIL() << "(" << from.column << ", " << from.row << ") to (" << column << ", " << row << ")";
                ++checked;
            }
    }
    EXPECT_EQ(checked, 5 * 781 * 781);
    // Where a slanted end strays from the wide band, discs too small do not catch it.
    EXPECT_FALSE(picture::band_covered({400, 400}, {401, 404}, 4, 5, 0));
    EXPECT_TRUE(picture::band_covered({400, 400}, {401, 404}, 4, 5, 3));
}

}  // namespace
