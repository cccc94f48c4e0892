#include "picture/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "picture/text/font_lookup.h"
#include "support/fonts.h"
#include "support/temp_dir.h"

namespace {

using picture::Canvas;
using picture::FontStyle;
using picture::PixelPoint;
using picture::Rgb;

constexpr Rgb background{38, 38, 36};

std::unique_ptr<Canvas> blank_canvas(std::uint32_t width, std::uint32_t height, Rgb fill = background) {
    auto made = Canvas::create(width, height);
    EXPECT_TRUE(made.ok());
    std::unique_ptr<Canvas> canvas = std::move(made).value();
    canvas->fill(fill);
    return canvas;
}

bool same_pixels(Canvas const& a, Canvas const& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.row_bytes() * a.height()) == 0;
}

// Where a canvas differs from its fill colour.
struct Ink {
    int pixels = 0;
    int in_colour = 0;  // pixels set to the text colour outright
    int first_column = INT_MAX, last_column = INT_MIN, first_row = INT_MAX, last_row = INT_MIN;
};

Ink ink_of(Canvas const& canvas, Rgb fill = background, Rgb colour = picture::text_colour) {
    Ink ink;
    for (int row = canvas.first_row(); row < canvas.end_row(); ++row)
        for (int column = 0; column < static_cast<int>(canvas.width()); ++column) {
            Rgb const pixel = canvas.at(column, row);
            if (pixel == fill) continue;
            ++ink.pixels;
            ink.in_colour += pixel == colour;
            ink.first_column = std::min(ink.first_column, column);
            ink.last_column = std::max(ink.last_column, column);
            ink.first_row = std::min(ink.first_row, row);
            ink.last_row = std::max(ink.last_row, row);
        }
    return ink;
}

class TextDrawing : public ::testing::Test {
protected:
    void draw(Canvas& canvas, std::string_view text, FontStyle style, double size, PixelPoint top_left,
              Rgb colour = picture::text_colour) {
        common::Status const drawn = picture::draw_text_at(canvas, fonts, text, style, size, colour, top_left);
        ASSERT_TRUE(drawn.ok()) << drawn.error().message;
    }
    picture::TextBox box(std::string_view text, FontStyle style, double size) {
        common::Result<picture::TextBox> measured = picture::measure_text(fonts, text, style, size);
        EXPECT_TRUE(measured.ok()) << measured.error().message;
        return measured.ok() ? measured.value() : picture::TextBox{};
    }

    picture::Fonts fonts;
};

// The cell top lies floor(0.24 em) above the box top and the baseline one em below the cell top. The
// foot of "1" is flat on the baseline, so the row the baseline cuts is only partly covered.
TEST_F(TextDrawing, GlyphStaysInItsCellAndSitsOnTheBaseline) {
    struct Case { FontStyle style; double size; PixelPoint top_left; int cell_top; int baseline_row; };
    Case const cases[] = {
        {FontStyle::normal, 30, {20, 20}, 15, 39},  // em 24.19: cell top 20 - 5, baseline 15 + 24.19
        {FontStyle::bold, 40, {10, 30}, 23, 55},    // em 32.26: cell top 30 - 7, baseline 23 + 32.26
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.size);
        for (std::string_view text : {"8", "1"}) {
            SCOPED_TRACE(text);
            auto canvas = blank_canvas(100, 100);
            draw(*canvas, text, c.style, c.size, c.top_left);
            Ink const ink = ink_of(*canvas);
            EXPECT_GT(ink.in_colour, 0);
            EXPECT_GE(ink.first_row, c.cell_top);
            EXPECT_GE(ink.first_column, c.top_left.column);
            EXPECT_LT(ink.last_column, c.top_left.column + static_cast<int>(c.size));
            EXPECT_EQ(ink.last_row, c.baseline_row);
        }
        auto one = blank_canvas(100, 100);
        draw(*one, "1", c.style, c.size, c.top_left);
        int partial = 0, full_above = 0;
        for (int column = 0; column < 100; ++column) {
            Rgb const cut = one->at(column, c.baseline_row);
            partial += cut != background && cut != picture::text_colour;
            EXPECT_NE(cut, picture::text_colour);
            full_above += one->at(column, c.baseline_row - 1) == picture::text_colour;
        }
        EXPECT_GT(partial, 5);
        EXPECT_GT(full_above, 5);
    }
}

TEST_F(TextDrawing, BoldIsHeavierThanNormal) {
    auto normal = blank_canvas(40, 40);
    auto bold = blank_canvas(40, 40);
    draw(*normal, "8", FontStyle::normal, 30, {5, 5});
    draw(*bold, "8", FontStyle::bold, 30, {5, 5});
    EXPECT_GT(ink_of(*bold).pixels, ink_of(*normal).pixels);
}

TEST_F(TextDrawing, BoxIsTheEmHighAndTheAdvancesWide) {
    for (FontStyle style : {FontStyle::normal, FontStyle::bold}) {
        EXPECT_EQ(box("", style, 30), (picture::TextBox{0, 24}));
        EXPECT_EQ(box("8", style, 40).height, 32);
    }
    EXPECT_EQ(box("11", FontStyle::normal, 30).width, 2 * box("1", FontStyle::normal, 30).width);
    // "A" and "V" are a kerned pair: together they are narrower than apart.
    EXPECT_LT(box("AV", FontStyle::normal, 30).width,
              box("A", FontStyle::normal, 30).width + box("V", FontStyle::normal, 30).width);
}

TEST_F(TextDrawing, PenMovesByTheAdvanceAndTheKerning) {
    for (FontStyle style : {FontStyle::normal, FontStyle::bold}) {
        for (double size : {30.0, 40.0}) {
            SCOPED_TRACE(size);
            auto together = blank_canvas(80, 50);
            auto apart = blank_canvas(80, 50);
            draw(*together, "11", style, size, {3, 10});
            draw(*apart, "1", style, size, {3, 10});
            draw(*apart, "1", style, size, {3 + box("1", style, size).width, 10});
            EXPECT_TRUE(same_pixels(*together, *apart));
        }
    }
    auto kerned = blank_canvas(80, 50);
    auto unkerned = blank_canvas(80, 50);
    draw(*kerned, "AV", FontStyle::normal, 30, {3, 10});
    draw(*unkerned, "A", FontStyle::normal, 30, {3, 10});
    draw(*unkerned, "V", FontStyle::normal, 30, {3 + box("A", FontStyle::normal, 30).width, 10});
    EXPECT_FALSE(same_pixels(*kerned, *unkerned));
}

TEST_F(TextDrawing, BulletComesFromTheFace) {
    auto bullet = blank_canvas(40, 40);
    auto replacement = blank_canvas(40, 40);
    draw(*bullet, "\u2022", FontStyle::normal, 30, {5, 5});
    draw(*replacement, "\uFFFD", FontStyle::normal, 30, {5, 5});
    EXPECT_GT(ink_of(*bullet).in_colour, 0);
    EXPECT_FALSE(same_pixels(*bullet, *replacement));
}

TEST_F(TextDrawing, CharactersTheFaceLacksLookLikeTheReplacementCharacter) {
    struct Case { std::string_view text; std::string_view as_drawn; };
    Case const cases[] = {
        {"\u4E00", "\uFFFD"},      // CJK: not in the face
        {"\uE000", "\uFFFD"},      // private use
        {"\r", "\uFFFD"},          // a control character has no glyph either
        {"1\u4E002", "1\uFFFD2"},  // and it advances and kerns like U+FFFD
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        auto lacking = blank_canvas(80, 40);
        auto replaced = blank_canvas(80, 40);
        draw(*lacking, c.text, FontStyle::normal, 30, {2, 5});
        draw(*replaced, c.as_drawn, FontStyle::normal, 30, {2, 5});
        EXPECT_GT(ink_of(*replaced).pixels, 0);
        EXPECT_TRUE(same_pixels(*lacking, *replaced));
    }
}

TEST_F(TextDrawing, MalformedUtf8NeverReadsPastTheEnd) {
    for (std::string_view bytes : {"\xE2\x80", "\xF0\x9F\x98", "\xC3", "\xFF", "\x80\x80", "8\xE2"}) {
        SCOPED_TRACE(bytes.size());
        // An exact-size heap copy, so that a read past the end is caught by the address sanitizer.
        std::unique_ptr<char[]> const copy(new char[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        auto canvas = blank_canvas(80, 40);
        draw(*canvas, {copy.get(), bytes.size()}, FontStyle::normal, 30, {2, 5});
        EXPECT_GT(ink_of(*canvas).pixels, 0);
    }
}

TEST_F(TextDrawing, TextOffAnyEdgeIsCutWithoutComplaint) {
    struct Case { PixelPoint top_left; bool visible; };
    Case const cases[] = {
        {{-12, 4}, true},  {{4, -15}, true},  {{10, 8}, true},   {{4, 12}, true},
        {{-20, -20}, true}, {{-500, 0}, false}, {{0, -60}, false}, {{40, 0}, false},
        {{0, 47}, false},   {{INT_MIN, INT_MIN}, false}, {{INT_MAX, INT_MAX}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top_left.column << ", " << c.top_left.row);
        auto canvas = blank_canvas(24, 24);
        draw(*canvas, "8W\u2022g", FontStyle::bold, 40, c.top_left);
        EXPECT_EQ(ink_of(*canvas).pixels > 0, c.visible);
    }
}

// Full coverage paints the colour; partial coverage w moves each channel by floor(w x 256) / 256 of the
// way, rounded down. Grey levels are read back from white drawn on black, where a weight a leaves a - 1.
TEST_F(TextDrawing, BlendingFollowsTheCoverage) {
    constexpr Rgb black{0, 0, 0}, white{255, 255, 255}, fill{100, 200, 50};
    auto probe = blank_canvas(40, 40, black);
    auto over_fill = blank_canvas(40, 40, fill);
    auto over_white = blank_canvas(40, 40, white);
    draw(*probe, "8@", FontStyle::normal, 30, {2, 5}, white);
    draw(*over_fill, "8@", FontStyle::normal, 30, {2, 5});
    draw(*over_white, "8@", FontStyle::normal, 30, {2, 5}, black);
    auto moved = [](int old, int target, int weight) { return old + ((target - old) * weight >> 8); };
    int partial = 0;
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column) {
            SCOPED_TRACE(::testing::Message() << column << ", " << row);
            int const level = probe->at(column, row).r;
            Rgb const filled = over_fill->at(column, row);
            if (level == 0) {
                EXPECT_EQ(filled, fill);
            } else if (level == 255) {
                EXPECT_EQ(filled, picture::text_colour);
                EXPECT_EQ(over_white->at(column, row), black);
            } else {
                ++partial;
                int const weight = level + 1;
                Rgb const text = picture::text_colour;
                EXPECT_EQ(filled.r, moved(fill.r, text.r, weight));
                EXPECT_EQ(filled.g, moved(fill.g, text.g, weight));
                EXPECT_EQ(filled.b, moved(fill.b, text.b, weight));
                EXPECT_EQ(over_white->at(column, row).r, 255 - weight);  // a falling step rounds down too
            }
        }
    EXPECT_GT(partial, 20);
}

TEST_F(TextDrawing, CachedGlyphsDrawAsFreshlyRenderedOnes) {
    auto first = blank_canvas(60, 60);
    auto again = blank_canvas(60, 60);
    draw(*first, "88", FontStyle::normal, 30, {3, 3});
    draw(*again, "8", FontStyle::normal, 40, {3, 3});  // same glyph, another size
    draw(*again, "88", FontStyle::normal, 30, {3, 3});
    picture::Fonts fresh;
    auto expected = blank_canvas(60, 60);
    ASSERT_TRUE(picture::draw_text_at(*expected, fresh, "8", FontStyle::normal, 40, picture::text_colour, {3, 3}).ok());
    ASSERT_TRUE(picture::draw_text_at(*expected, fresh, "88", FontStyle::normal, 30, picture::text_colour, {3, 3}).ok());
    EXPECT_TRUE(same_pixels(*again, *expected));
    EXPECT_FALSE(same_pixels(*first, *again));
}

// Pixels inside a hidden disc are for what covers them later: the text may leave them in any state, and
// leaves many of them alone. Every pixel outside it is drawn as usual. Discs that cut glyph rows in their
// middle, at their ends, on the canvas edge, and one that hides the whole text.
TEST_F(TextDrawing, AHiddenDiscNeedNotBeDrawn) {
    using picture::HiddenDisc;
    HiddenDisc const discs[] = {{{20, 20}, 6}, {{0, 25}, 12}, {{62, 18}, 9}, {{79, 30}, 5}, {{40, 25}, 60}};
    auto plain = blank_canvas(80, 50);
    draw(*plain, "8W@1", FontStyle::bold, 40, {2, 10});
    for (int const drawing : {1, 2}) {  // the second time from what the first one kept
        for (HiddenDisc const& hidden : discs) {
            SCOPED_TRACE(::testing::Message() << hidden.centre.column << ", " << hidden.centre.row << " r "
                                              << hidden.radius << ", drawing " << drawing);
            auto cut = blank_canvas(80, 50);
            common::Status const drawn = picture::draw_text_at(*cut, fonts, "8W@1", FontStyle::bold, 40,
                                                               picture::text_colour, {2, 10}, &hidden);
            ASSERT_TRUE(drawn.ok()) << drawn.error().message;
            int left_alone = 0;
            for (int row = 0; row < 50; ++row)
                for (int column = 0; column < 80; ++column) {
                    int const dx = column - hidden.centre.column, dy = row - hidden.centre.row;
                    bool const inside = dx * dx + dy * dy <= hidden.radius * hidden.radius;
                    Rgb const pixel = cut->at(column, row);
                    if (!inside) ASSERT_EQ(pixel, plain->at(column, row)) << column << ", " << row;
                    else if (pixel == background && plain->at(column, row) != background) ++left_alone;
                }
            EXPECT_GT(left_alone, 0);
        }
    }
}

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
    std::string alphabet, text;
};

OverFillCase random_over_fill_case(std::mt19937_64& rng) {
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto channel = [&pick] { return static_cast<std::uint8_t>(pick(0, 255)); };
    auto random_colour = [&channel] { return Rgb{channel(), channel(), channel()}; };  // braces: left to right
    std::string const loop_list = "List of loops: \u2022 Loop (0123456789, ) is a cycle";
    std::string const alphabets[] = {"", loop_list, "0123456789", "\u2022(), 0123456789", "AV"};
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
    c.alphabet = alphabets[pick(0, 4)];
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
                                          << ", " << c.top_left.row << ", size " << c.size << ", alphabet \""
                                          << c.alphabet << "\", canvas " << c.width << " x " << c.height << " from row "
                                          << c.first_row);
        auto plain = over_fill_canvas(c, round);
        auto fast = over_fill_canvas(c, round);
        common::Status const want =
            picture::draw_text_at(*plain, plain_fonts, c.text, c.style, c.size, c.colour, c.top_left);
        common::Status const got = picture::draw_text_over_fill(*fast, fonts, c.text, c.style, c.size, c.colour,
                                                                c.top_left, c.fill, c.alphabet);
        ASSERT_TRUE(want.ok()) << want.error().message;
        ASSERT_TRUE(got.ok()) << got.error().message;
        ASSERT_TRUE(same_pixels(*plain, *fast));
        painted += !same_pixels(*plain, *over_fill_canvas(c, round));
        auto const box = picture::measure_text(fonts, c.text, c.style, c.size);
        cut_on_the_right += box.ok() && c.top_left.column + box.value().width > static_cast<int>(c.width);
    }
    EXPECT_GT(painted, 300);
    EXPECT_GT(cut_on_the_right, 150);
}

// Only where the line's glyphs could show may a glyph that cannot be rendered fail it: a glyph wholly right
// of the canvas is never rendered, so a broken one there fails nothing, whether the walk ends early or goes
// on to the end of the line. The face here has a broken "7"; the lines run far past the right edge.
TEST(TextOverFill, ABrokenGlyphFailsOnlyWhereItWouldShow) {
    support::TempDir dir;
    support::ScopedEnvironment const fonts_of_the_test(
        support::fonts_with_broken_glyph(dir, picture::FontStyle::normal, U'7'));

    std::string const alphabet = "List of loops: \u2022 Loop (0123456789, ) is a cycle";
    std::string far_ids;  // about 1,500 pixels of digits without a 7
    for (int id = 0; id < 8; ++id) far_ids += "10000000000" + std::to_string(id) + ", ";
    struct Case { std::string line; std::string alphabet; bool fails; };
    Case const cases[] = {
        {" \u2022 Loop (1, 2, 7, 1) is a cycle", alphabet, true},
        {"7", alphabet, true},
        {" \u2022 Loop (" + far_ids + "7, 1) is a cycle", alphabet, false},  // the walk ends before the 7
        {" \u2022 Loop (" + far_ids + "7, 1) is a cycle", "", false},        // the walk goes past it
        {" \u2022 Loop (" + far_ids + "7\u4E00, 1) is a cycle", alphabet, false},  // and past a stranger
        {" \u2022 Loop (" + far_ids + "\u4E00" + far_ids + "7, 1)", alphabet, false},
    };
    picture::Fonts fonts;
    picture::Fonts plain_fonts;
    EXPECT_TRUE(picture::pen_never_moves_left(fonts, alphabet, FontStyle::normal));  // outlines play no part
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line + " with alphabet \"" + c.alphabet + "\"");
        auto plain = blank_canvas(800, 40);
        auto fast = blank_canvas(800, 40);
        common::Status const want = picture::draw_text_at(*plain, plain_fonts, c.line, FontStyle::normal, 30,
                                                          picture::text_colour, {20, 5});
        common::Status const got = picture::draw_text_over_fill(*fast, fonts, c.line, FontStyle::normal, 30,
                                                                picture::text_colour, {20, 5}, background, c.alphabet);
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

class LoopListText : public TextDrawing {};

TEST_F(LoopListText, LinesStartAt830AndFollowEvery40Rows) {
    auto canvas = blank_canvas(800, 980);
    ASSERT_TRUE(picture::draw_loop_list_line(*canvas, fonts, 0, "List of loops:").ok());
    ASSERT_TRUE(picture::draw_loop_list_line(*canvas, fonts, 1, " \u2022 Loop (1, 2, 1) is a cycle").ok());
    auto band = [&](int first_row, int last_row) {
        auto slice = blank_canvas(800, static_cast<std::uint32_t>(last_row - first_row + 1));
        std::memcpy(const_cast<std::uint8_t*>(slice->data()), canvas->data() + first_row * canvas->row_bytes(),
                    slice->row_bytes() * slice->height());
        return ink_of(*slice);
    };
    EXPECT_EQ(band(0, 824).pixels, 0);    // above the first cell
    EXPECT_GT(band(825, 854).pixels, 0);  // cell of line 0: rows 830 - 5 to 830 - 5 + 29
    EXPECT_EQ(band(855, 864).pixels, 0);
    EXPECT_GT(band(865, 894).pixels, 0);  // cell of line 1
    EXPECT_EQ(band(895, 979).pixels, 0);  // nothing below the last line's cell
    EXPECT_GE(ink_of(*canvas).first_column, 20);

    auto by_hand = blank_canvas(800, 980);
    draw(*by_hand, "List of loops:", FontStyle::normal, 30, {20, 830});
    draw(*by_hand, " \u2022 Loop (1, 2, 1) is a cycle", FontStyle::normal, 30, {20, 870});
    EXPECT_TRUE(same_pixels(*canvas, *by_hand));
}

// The rows a canvas holds are rows of the picture: a band standing for rows 865 to 904 receives
// exactly what a whole canvas gets there.
TEST_F(LoopListText, ABandOfRowsGetsItsPartOfTheWhole) {
    constexpr std::string_view line = " \u2022 Loop (1, 2, 1) is a cycle";
    auto whole = blank_canvas(800, 980);
    ASSERT_TRUE(picture::draw_loop_list_line(*whole, fonts, 1, line).ok());
    auto made = Canvas::create(800, 40, 865);
    ASSERT_TRUE(made.ok());
    Canvas& band = *made.value();
    band.fill(background);
    ASSERT_TRUE(picture::draw_loop_list_line(band, fonts, 1, line).ok());
    EXPECT_EQ(std::memcmp(band.data(), whole->row_data(865), band.row_bytes() * band.height()), 0);
    EXPECT_GT(ink_of(*whole).pixels, 0);

    // Moved to rows that line 1 does not reach, the band is left as it is.
    band.fill(background);
    band.move_to(905);
    ASSERT_TRUE(picture::draw_loop_list_line(band, fonts, 1, line).ok());
    EXPECT_EQ(std::memcmp(band.data(), whole->row_data(905), band.row_bytes() * band.height()), 0);
}

TEST_F(LoopListText, LineBelowAnyPictureFails) {
    auto canvas = blank_canvas(8, 8);
    common::Status const drawn = picture::draw_loop_list_line(*canvas, fonts, std::size_t{1} << 40, "x");
    ASSERT_FALSE(drawn.ok());
    EXPECT_NE(drawn.error().message.find("lies below any picture"), std::string::npos);
}

}  // namespace
