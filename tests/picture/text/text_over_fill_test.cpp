// Text over rows of one colour, drawn for the work of what shows, against the same text drawn glyph by
// glyph.

#include "picture/text/text_over_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "picture/text/text.h"
#include "support/fonts.h"
#include "support/ink.h"
#include "support/temp_dir.h"

namespace {

using picture::Canvas;
using picture::FontStyle;
using picture::PixelPoint;
using picture::Rgb;
using support::background;
using support::blank_canvas;
using support::ink_of;
using support::same_pixels;

// Text over rows of one colour, the way each line of the loop list text is drawn into its band, must be
// the text drawn glyph by glyph over the same rows, to the byte, and fail alike. Arbitrary lines, made of
// the loop list's pieces, kerned pairs, combining marks that overlap the glyph before them, characters
// the face lacks and broken UTF-8, at any place on canvases and on bands of any width: cut at every edge,
// far wider than the canvas, over the background and other colours, and with rows beyond the cells'
// reach that hold anything at all.
struct OverFillCase {
    std::uint32_t width = 0, height = 0;
    int first_row = 0;
    PixelPoint top_left;
    FontStyle style = FontStyle::normal;
    double size = 30;
    Rgb colour, fill;
    std::string text;
};

OverFillCase random_over_fill_case(std::mt19937_64& rng) {
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto channel = [&pick] { return static_cast<std::uint8_t>(pick(0, 255)); };
    auto random_colour = [&channel] { return Rgb{channel(), channel(), channel()}; };  // braces: left to right
    std::string const pieces[] = {
        "List of loops:", " \u2022 Loop (", ", ", ") is a cycle", "1", "23", "456", "7890", "18446744073709551615",
        "AV", "To", "fj", "W", "(j)", "e\u0301", "\u0301", "\u4E00", "\uFFFD", "\xFF", "\xE2\x80", "\xC3", " ", ".",
        std::string(40, '8'), "\u2022\u2022"};
    double const sizes[] = {30, 40, 23.5, 12, 64};
    std::uint32_t const widths[] = {800, 800, 801, 64, 333, 17};
    OverFillCase c;
    c.width = widths[pick(0, 5)];
    c.size = sizes[pick(0, 4)];
    c.style = pick(0, 1) ? FontStyle::bold : FontStyle::normal;
    int const cell = picture::cell_rows(c.size), rise = picture::cell_rise(c.size);
    c.height = static_cast<std::uint32_t>(pick(1, 3) == 1 ? cell : pick(cell, 2 * cell));  // a band or more
    c.first_row = pick(0, 2) == 0 ? 0 : pick(1, 900);
    // Mostly within the rows held, now and then cut at the top or bottom.
    int const height = static_cast<int>(c.height);
    int const row_offset = pick(0, 3) == 0 ? pick(-cell, height) : pick(0, height - cell);
    int const column = pick(0, 3) == 0 ? pick(-60, 20) : pick(0, static_cast<int>(c.width) + 20);
    c.top_left = {column, c.first_row + rise + row_offset};
    c.fill = pick(0, 1) ? background : random_colour();
    c.colour = pick(0, 2) ? picture::text_colour : random_colour();
    for (int n = pick(0, 14); n > 0; --n) c.text += pieces[pick(0, static_cast<int>(std::size(pieces)) - 1)];
    return c;
}

// The case's canvas: fill on the rows its glyph cells reach, noise on the others.
std::unique_ptr<Canvas> over_fill_canvas(OverFillCase const& c, std::uint64_t noise_seed) {
    auto made = Canvas::create(c.width, c.height, c.first_row);
    EXPECT_TRUE(made.ok());
    std::unique_ptr<Canvas> canvas = std::move(made).value();
    canvas->fill(c.fill);
    int const cell_top = c.top_left.row - picture::cell_rise(c.size);
    std::mt19937_64 noise(noise_seed);
    for (int row = canvas->first_row(); row < canvas->end_row(); ++row) {
        if (row >= cell_top && row < cell_top + picture::cell_rows(c.size)) continue;
        std::uint8_t* pixels = canvas->row_data(row);
        for (std::size_t i = 0; i < canvas->row_bytes(); ++i) pixels[i] = static_cast<std::uint8_t>(noise());
    }
    return canvas;
}

TEST(TextOverFill, MatchesTheGlyphByGlyphDrawing) {
    std::mt19937_64 rng(20261216);
    picture::Fonts fonts;
    picture::Fonts plain_fonts;  // caches of its own, so that neither way leans on what the other kept
    int cut_on_the_right = 0, painted = 0;
    for (int round = 0; round < 600; ++round) {
        OverFillCase const c = random_over_fill_case(rng);
        SCOPED_TRACE(::testing::Message() << "round " << round << ": \"" << c.text << "\" at " << c.top_left.column
                                          << ", " << c.top_left.row << ", size " << c.size << ", canvas " << c.width << " x " << c.height << " from row "
                                          << c.first_row);
        auto plain = over_fill_canvas(c, round);
        auto fast = over_fill_canvas(c, round);
        common::Status const want =
            picture::draw_text_at(*plain, plain_fonts, c.text, c.style, c.size, c.colour, c.top_left);
        common::Status const got = picture::draw_text_over_fill(*fast, fonts, c.text, c.style, c.size, c.colour,
                                                                c.top_left, c.fill);
        ASSERT_TRUE(want.ok()) << want.error().message;
        ASSERT_TRUE(got.ok()) << got.error().message;
        ASSERT_TRUE(same_pixels(*plain, *fast));
        painted += !same_pixels(*plain, *over_fill_canvas(c, round));
        auto const box = picture::measure_text(fonts, c.text, c.style, c.size, c.top_left);
        cut_on_the_right += box.ok() && box.value().right > static_cast<int>(c.width);
    }
    EXPECT_GT(painted, 300);
    EXPECT_GT(cut_on_the_right, 150);
}

// Only where the line's glyphs could show may a glyph that cannot be rendered fail it: a glyph wholly right
// of the canvas is never rendered, so a broken one there fails nothing, whether the walk ends at the edge
// or goes on to the end of the line. The face here has a broken "7"; the lines run far past the right edge.
TEST(TextOverFill, ABrokenGlyphFailsOnlyWhereItWouldShow) {
    support::TempDir dir;
    support::ScopedEnvironment const fonts_of_the_test(
        support::fonts_with_broken_glyph(dir, picture::FontStyle::normal, U'7'));

    std::string far_ids;  // about 1,500 pixels of digits without a 7
    for (int id = 0; id < 8; ++id) far_ids += "10000000000" + std::to_string(id) + ", ";
    struct Case { std::string line; bool fails; };
    Case const cases[] = {
        {" \u2022 Loop (1, 2, 7, 1) is a cycle", true},
        {"7", true},
        {" \u2022 Loop (" + far_ids + "7, 1) is a cycle", false},  // the walk ends before the 7
        {" \u2022 Loop (" + far_ids + "7\u4E00, 1) is a cycle", false},  // even with a stranger after it
        {" \u2022 Loop (" + far_ids + "\u4E00" + far_ids + "7, 1)", false},
        {"AV" + far_ids + "VA7", false},  // kerned pairs that pull the pen back: the walk goes on past the 7
    };
    picture::Fonts fonts;
    picture::Fonts plain_fonts;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        auto plain = blank_canvas(800, 40);
        auto fast = blank_canvas(800, 40);
        common::Status const want = picture::draw_text_at(*plain, plain_fonts, c.line, FontStyle::normal, 30,
                                                          picture::text_colour, {20, 5});
        common::Status const got = picture::draw_text_over_fill(*fast, fonts, c.line, FontStyle::normal, 30,
                                                                picture::text_colour, {20, 5}, background);
        EXPECT_EQ(!want.ok(), c.fails);
        ASSERT_EQ(got.ok(), want.ok());
        if (!want.ok()) {
            EXPECT_EQ(got.error().message, want.error().message);
            EXPECT_NE(got.error().message.find("FT_Load_Glyph"), std::string::npos) << got.error().message;
        }
        EXPECT_EQ(ink_of(*plain).pixels > 0, c.line != "7");
        EXPECT_TRUE(same_pixels(*plain, *fast));  // as far as the failure, when there is one
    }
}

}  // namespace
