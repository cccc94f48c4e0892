// The canvas: rows of RGB bytes standing for some rows of a picture, filled whole or a span at a time.

#include "picture/paint/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using picture::Canvas;
using picture::Rgb;

TEST(Canvas, RefusesSizesThatCannotBeHeld) {
    EXPECT_FALSE(Canvas::create(0, 10).ok());
    EXPECT_FALSE(Canvas::create(10, 0).ok());
    EXPECT_FALSE(Canvas::create(10, 10, -1).ok());
    EXPECT_FALSE(Canvas::create(10, 10, std::numeric_limits<int>::max() - 5).ok());  // rows past any int
    common::Result<std::unique_ptr<Canvas>> const huge = Canvas::create(UINT32_MAX, UINT32_MAX);
    ASSERT_FALSE(huge.ok());
    EXPECT_NE(huge.error().message.find("4294967295 x 4294967295"), std::string::npos) << huge.error().message;
}

// Every byte of a span's pixels and none of its neighbours', whatever its length and colour, as the
// pattern it copies from grows and changes colour.
TEST(Canvas, FillsASpanExactly) {
    auto canvas = Canvas::create(70, 3).value();
    Rgb const background{38, 38, 36};
    struct Case { picture::Span span; Rgb colour; };
    Case const cases[] = {{{1, 5, 6}, {1, 2, 3}}, {{1, 0, 70}, {4, 5, 6}}, {{1, 10, 13}, {4, 5, 6}},
                          {{1, 69, 70}, {7, 8, 9}}, {{1, 2, 60}, {7, 8, 9}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span.first << " to " << c.span.end);
        canvas->fill(background);
        canvas->fill_span(c.span, c.colour);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 70; ++column) {
                bool const inside = row == c.span.row && column >= c.span.first && column < c.span.end;
                ASSERT_EQ(canvas->at(column, row), inside ? c.colour : background) << column << ", " << row;
            }
    }
}

TEST(Canvas, FillsItsFirstRowsOrAllOfThem) {
    auto canvas = Canvas::create(4, 5).value();
    canvas->fill({9, 9, 9});
    canvas->fill({1, 2, 3}, 2);
    EXPECT_EQ(canvas->at(3, 1), (Rgb{1, 2, 3}));
    EXPECT_EQ(canvas->at(0, 2), (Rgb{9, 9, 9}));
    EXPECT_EQ(canvas->at(3, 4), (Rgb{9, 9, 9}));
}

// A strip of a tall picture is drawn in picture rows: moved on, its pixels stay and stand for other rows.
TEST(Canvas, StandsForTheRowsItIsMovedTo) {
    auto canvas = Canvas::create(8, 2, 100).value();
    EXPECT_EQ(canvas->box(), (picture::PixelBox{0, 100, 8, 102}));
    canvas->fill({0, 0, 0});
    canvas->fill_span({101, 2, 4}, {5, 6, 7});
    canvas->move_to(140);
    EXPECT_EQ(canvas->box(), (picture::PixelBox{0, 140, 8, 142}));
    EXPECT_EQ(canvas->at(3, 141), (Rgb{5, 6, 7}));
    EXPECT_EQ(canvas->pixel(2, 141), canvas->row_data(141) + 2 * picture::bytes_per_pixel);
}

}  // namespace
