// The mask of covered chart pixels, held against a plain set of pixels, and the last cover of each pixel,
// up to where 16 bits stop telling items apart.

#include "picture/chart/cover_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using picture::PixelBox;
using picture::Span;

// Rows 5 to 24 of a chart 150 pixels wide: three words a row, the last one part used.
constexpr PixelBox box{0, 5, 150, 25};

// The plain rule: a time a pixel, the first one to cover it, looked at one by one.
class PlainMask {
public:
    bool covered(std::int64_t row, std::int64_t column) const { return last_cover(row, column).has_value(); }
    std::optional<std::uint64_t> last_cover(std::int64_t row, std::int64_t column) const { return m_first[index(row, column)]; }
    bool add(Span const& span, std::uint64_t time) {
        bool any = false;
        for (std::int64_t column = span.first; column < span.end; ++column) {
            std::optional<std::uint64_t>& first = m_first[index(span.row, column)];
            any |= !first;
            if (!first) first = time;
        }
        return any;
    }
    bool covers(Span const& span) const {
        for (std::int64_t column = span.first; column < span.end; ++column)
            if (!covered(span.row, column)) return false;
        return true;
    }
    PixelBox uncovered(PixelBox const& box) const {
        PixelBox open;
        for (std::int64_t row = box.top; row < box.bottom; ++row)
            for (std::int64_t column = box.left; column < box.right; ++column)
                if (!covered(row, column)) open = open.joined({column, row, column + 1, row + 1});
        return open;
    }

private:
    static std::size_t index(std::int64_t row, std::int64_t column) {
        return static_cast<std::size_t>((row - box.top) * box.right + column);
    }
    std::vector<std::optional<std::uint64_t>> m_first =
        std::vector<std::optional<std::uint64_t>>(static_cast<std::size_t>(box.width() * box.height()));
};

// Spans of every length, starting and ending on either side of a word's edge, asked and added at random;
// with a raster, the last cover of pixels anywhere, as the walk's times go down, up or stay.
TEST(CoverMask, AnswersAsAPlainSetOfPixelsDoes) {
    std::mt19937 random(20261216);
    auto pick = [&random](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    for (int round = 0; round < 20; ++round) {
        bool const noted = round % 2 == 0;
        std::vector<std::uint16_t> last_covers(noted ? picture::CoverMask::last_cover_entries(box) : 0);
        picture::CoverMask mask(box, last_covers);
        PlainMask plain;
        std::uint64_t time = 1000;
        for (int step = 0; step < 2000; ++step) {
            std::int64_t const row = pick(box.top, box.bottom - 1);
            std::int64_t const first = pick(0, box.right - 1);
            std::int64_t const end = pick(0, 3) == 0 ? std::min(first + pick(1, 3), box.right) : pick(first + 1, box.right);
            Span const span{row, first, end};
            SCOPED_TRACE(testing::Message() << "round " << round << ", row " << row << " [" << first << ", " << end << ")");
            ASSERT_EQ(mask.covers(span), plain.covers(span));
            PixelBox const rows{first, row, end, std::min(row + pick(1, 4), box.bottom)};
            ASSERT_EQ(mask.uncovered(rows), plain.uncovered(rows));
            if (pick(0, 3) == 0) {
                time = time - 1 + static_cast<std::uint64_t>(pick(0, 2));  // the item before, the same one, or the one after
                ASSERT_EQ(mask.add(span, time), plain.add(span, time));
            }
            if (noted) {
                std::int64_t const probe_row = pick(box.top, box.bottom - 1);
                std::int64_t const probe_column = pick(0, box.right - 1);
                ASSERT_EQ(mask.last_cover({static_cast<int>(probe_column), static_cast<int>(probe_row)}),
                          plain.last_cover(probe_row, probe_column));
            }
        }
    }
}

// Walked from the last item back, the first item to cover a pixel is the last drawn over it.
TEST(CoverMask, KeepsTheTimeOfTheFirstItemToCoverEachPixel) {
    std::vector<std::uint16_t> last_covers(picture::CoverMask::last_cover_entries(box), 0xBEEF);  // as if used before
    picture::CoverMask mask(box, last_covers);
    EXPECT_TRUE(mask.add({10, 60, 70}, 900));
    EXPECT_TRUE(mask.add({10, 50, 65}, 800));   // under the first from 60 on
    EXPECT_FALSE(mask.add({10, 62, 66}, 700));  // wholly under both
    EXPECT_TRUE(mask.add({11, 0, 150}, 700));
    struct Case { int row, column; std::optional<std::uint64_t> want; };  // a pixel's are ints
    Case const cases[] = {{10, 49, std::nullopt}, {10, 50, 800}, {10, 59, 800}, {10, 60, 900}, {10, 69, 900},
                          {10, 70, std::nullopt}, {11, 0, 700},  {11, 149, 700}, {12, 60, std::nullopt}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        EXPECT_EQ(mask.last_cover({c.column, c.row}), c.want);
    }
}

// A pixel covered by an item past the 65,534 that 16 bits tell apart has no last cover known, which
// its label's runs read as "shows from the start": never less than what shows.
TEST(CoverMask, KnowsNoLastCoverPastWhatSixteenBitsTellApart) {
    constexpr PixelBox wide{0, 0, 800, 100};
    std::vector<std::uint16_t> last_covers(picture::CoverMask::last_cover_entries(wide));
    picture::CoverMask mask(wide, last_covers);
    constexpr std::uint64_t items = 70000;
    std::uint64_t time = 1'000'000;
    for (std::uint64_t item = 0; item < items; ++item, --time) {
        int const pixel = static_cast<int>(item);
        ASSERT_TRUE(mask.add({pixel / 800, pixel % 800, pixel % 800 + 1}, time));
    }
    auto const last = [&](std::uint64_t item) {
        int const pixel = static_cast<int>(item);
        return mask.last_cover({pixel % 800, pixel / 800});
    };
    EXPECT_EQ(last(0), 1'000'000u);
    EXPECT_EQ(last(65533), 1'000'000u - 65533);
    EXPECT_EQ(last(65534), std::nullopt);
    EXPECT_EQ(last(items - 1), std::nullopt);
    // The same item again is still told apart from the rest where it was.
    EXPECT_FALSE(mask.add({0, 0, 1}, 1'000'000));
    EXPECT_EQ(last(0), 1'000'000u);
}

#ifdef APP_CHECKS
// What the mask relies on is checked where it relies on it, in the builds that check: a raster too small
// for its box, or a span or a pixel outside the box, ends the process at once rather than reach past
// the mask's memory.
TEST(CoverMaskDeathTest, EndsTheProcessWhereAPremiseFails) {
    std::vector<std::uint16_t> last_covers(picture::CoverMask::last_cover_entries(box));
    std::vector<std::uint16_t> too_few(last_covers.size() - 1);
    EXPECT_DEATH(picture::CoverMask(box, too_few), "premise failed");
    picture::CoverMask mask(box, last_covers);
    picture::CoverMask const without_raster(box, {});
    EXPECT_DEATH((void)mask.covers({box.bottom, 0, 1}), "premise failed");
    EXPECT_DEATH((void)mask.add({box.top, 100, box.right + 1}, 7), "premise failed");
    EXPECT_DEATH((void)mask.last_cover({0, box.top - 1}), "premise failed");
    EXPECT_DEATH((void)without_raster.last_cover({0, box.top}), "premise failed");
}
#endif

}  // namespace
