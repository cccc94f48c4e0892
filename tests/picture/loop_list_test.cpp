/*
 * Draws lines of the loop list on canvases and compares the pixels, both with the same text drawn
 * directly through draw_text_at and between a whole canvas and a strip of its rows. A line's
 * number alone fixes its rows, 830 + 40 * number being the top passed to the text drawing. A
 * canvas that the line misses is no error, but a line number too large for any picture is.
 */
#include "picture/loop_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "picture/text/text.h"
#include "support/ink.h"

namespace {

using picture::Canvas;
using picture::FontStyle;
using picture::PixelPoint;
using support::background;
using support::blank_canvas;
using support::ink_of;
using support::same_pixels;

class DrawLoopListLine : public ::testing::Test {
protected:
    // A failed assertion returns from this helper only; the calling test is marked as failed but
    // runs on.
    void draw(Canvas& canvas, std::string_view text, PixelPoint top_left) {
        common::Status const drawn =
            picture::draw_text_at(canvas, fonts, text, FontStyle::normal, 30, picture::text_colour, top_left);
        ASSERT_TRUE(drawn.ok()) << drawn.error().message;
    }

    picture::Fonts fonts;
};

TEST_F(DrawLoopListLine, LinesStartAt830AndFollowEvery40Rows) {
    auto canvas = blank_canvas(800, 980);
    ASSERT_TRUE(picture::draw_loop_list_line(*canvas, fonts, 0, "List of loops:").ok());
    ASSERT_TRUE(picture::draw_loop_list_line(*canvas, fonts, 1, " \u2022 Loop (1, 2, 1) is a cycle").ok());
    // Copies the rows, both ends included, onto a canvas of their own, because ink_of looks at a
    // whole canvas. The widths must match for the rows to line up.
    auto rows = [&](int first_row, int last_row) {
        auto slice = blank_canvas(800, static_cast<std::uint32_t>(last_row - first_row + 1));
        std::memcpy(const_cast<std::uint8_t*>(slice->data()), canvas->data() + first_row * canvas->row_bytes(),
                    slice->row_bytes() * slice->height());
        return ink_of(*slice);
    };
    EXPECT_EQ(rows(0, 824).pixels, 0);    // above the first cell
    EXPECT_GT(rows(825, 854).pixels, 0);  // cell of line 0: rows 830 - 5 to 830 - 5 + 29
    EXPECT_EQ(rows(855, 864).pixels, 0);
    EXPECT_GT(rows(865, 894).pixels, 0);  // cell of line 1
    EXPECT_EQ(rows(895, 979).pixels, 0);  // nothing below the last line's cell
    EXPECT_GE(ink_of(*canvas).first_column, 20);

    auto by_hand = blank_canvas(800, 980);
    draw(*by_hand, "List of loops:", {20, 830});
    draw(*by_hand, " \u2022 Loop (1, 2, 1) is a cycle", {20, 870});
    EXPECT_TRUE(same_pixels(*canvas, *by_hand));
}

// The rows a canvas holds are rows of the picture: a strip standing for rows 865 to 904 receives
// exactly what a whole canvas gets there.
TEST_F(DrawLoopListLine, AStripOfRowsGetsItsPartOfTheWhole) {
    constexpr std::string_view line = " \u2022 Loop (1, 2, 1) is a cycle";
    auto whole = blank_canvas(800, 980);
    ASSERT_TRUE(picture::draw_loop_list_line(*whole, fonts, 1, line).ok());
    auto made = Canvas::create(800, 40, 865);
    ASSERT_TRUE(made.ok());
    Canvas& strip = *made.value();
    strip.fill(background);
    ASSERT_TRUE(picture::draw_loop_list_line(strip, fonts, 1, line).ok());
    EXPECT_EQ(std::memcmp(strip.data(), whole->row_data(865), strip.row_bytes() * strip.height()), 0);
    // Two blank canvases would compare equal too, so the line must have left ink.
    EXPECT_GT(ink_of(*whole).pixels, 0);

    // Moved to rows that line 1 does not reach, the strip is left as it is.
    strip.fill(background);
    strip.move_to(905);
    ASSERT_TRUE(picture::draw_loop_list_line(strip, fonts, 1, line).ok());
    EXPECT_EQ(std::memcmp(strip.data(), whole->row_data(905), strip.row_bytes() * strip.height()), 0);
}

TEST_F(DrawLoopListLine, LineBelowAnyPictureFails) {
    auto canvas = blank_canvas(8, 8);
    common::Status const drawn = picture::draw_loop_list_line(*canvas, fonts, std::size_t{1} << 40, "x");
    ASSERT_FALSE(drawn.ok());
    EXPECT_NE(drawn.error().message.find("lies below any picture"), std::string::npos);
}

}  // namespace
