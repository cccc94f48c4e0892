#include "picture/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "picture/chart/style.h"
#include "picture/text/font_lookup.h"
#include "picture/text/glyph_rows.h"
#include "support/fonts.h"
#include "support/ink.h"
#include "support/temp_dir.h"

namespace {

using picture::Canvas;
using picture::FontStyle;
using picture::PixelPoint;
using picture::Rgb;

using support::background;
using support::Ink;
using support::blank_canvas;
using support::ink_of;
using support::same_pixels;

class TextDrawing : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a function that returns void, and it leaves only this helper: after a
    // failed draw the calling test runs on with whatever the canvas holds.
    void draw(Canvas& canvas, std::string_view text, FontStyle style, double size, PixelPoint top_left,
              Rgb colour = picture::text_colour) {
        common::Status const drawn = picture::draw_text_at(canvas, fonts, text, style, size, colour, top_left);
        ASSERT_TRUE(drawn.ok()) << drawn.error().message;
    }
    // Has a value to return, so it can't use ASSERT_TRUE. A failed measurement is recorded and the
    // test goes on with a default box.
    picture::PixelBox box(std::string_view text, FontStyle style, double size) {
        common::Result<picture::PixelBox> measured = picture::measure_text(fonts, text, style, size);
        EXPECT_TRUE(measured.ok()) << measured.error().message;
        return measured.ok() ? measured.value() : picture::PixelBox{};
    }

    // GoogleTest builds a new fixture for each test, so what a draw leaves in here reaches later
    // draws of the same test but no other test.
    picture::Fonts fonts;
};

// The cell top lies floor(0.24 em) above the box top and the baseline one em below the cell top. The
// foot of "1" is flat on the baseline, so the row the baseline cuts is only partly covered.
TEST_F(TextDrawing, GlyphStaysInItsCellAndSitsOnTheBaseline) {
    // The baselines fall at 39.19 and 55.26, so rows 39 and 55 are covered to only about a fifth
    // and a quarter of their height. The partial pixels counted below come from that.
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
            // Without ink, first_row would be INT_MAX and last_column INT_MIN, and both would pass
            // the bounds below, so some solid ink is required as well.
            EXPECT_GT(ink.in_colour, 0);
            EXPECT_GE(ink.first_row, c.cell_top);
            EXPECT_GE(ink.first_column, c.top_left.column);
            EXPECT_LT(ink.last_column, c.top_left.column + static_cast<int>(c.size));
            EXPECT_EQ(ink.last_row, c.baseline_row);
        }
        auto one = blank_canvas(100, 100);
        draw(*one, "1", c.style, c.size, c.top_left);
        // Columns tinted but not solid in the row the baseline cuts, and columns solid in the row
        // above it. Together they place the foot of "1" to a fraction of a pixel: a baseline
        // rounded to a whole row would leave the cut row solid or untouched.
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
    // Glyph, size and corner are the same on both canvases, so only the style can make the counts
    // differ.
    EXPECT_GT(ink_of(*bold).pixels, ink_of(*normal).pixels);
}

TEST_F(TextDrawing, BoxIsTheEmHighAndTheAdvancesWide) {
    for (FontStyle style : {FontStyle::normal, FontStyle::bold}) {
        // An empty text has no width but keeps its height: 24 from an em of 24.19, with the
        // fraction dropped, as 32.26 gives 32 for size 40.
        EXPECT_EQ(box("", style, 30), (picture::PixelBox{0, 0, 0, 24}));
        EXPECT_EQ(box("8", style, 40).height(), 32);
    }
    EXPECT_EQ(box("11", FontStyle::normal, 30).width(), 2 * box("1", FontStyle::normal, 30).width());
    // "A" and "V" are a kerned pair: together they are narrower than apart.
    EXPECT_LT(box("AV", FontStyle::normal, 30).width(),
              box("A", FontStyle::normal, 30).width() + box("V", FontStyle::normal, 30).width());
}

TEST_F(TextDrawing, PenMovesByTheAdvanceAndTheKerning) {
    for (FontStyle style : {FontStyle::normal, FontStyle::bold}) {
        for (double size : {30.0, 40.0}) {
            SCOPED_TRACE(size);
            auto together = blank_canvas(80, 50);
            auto apart = blank_canvas(80, 50);
            draw(*together, "11", style, size, {3, 10});
            draw(*apart, "1", style, size, {3, 10});
            // The second "1" starts at 3 plus the measured width of the first. This ties
            // measure_text to the pen that draw_text_at moves: if they were a pixel apart, the
            // canvases would differ.
            draw(*apart, "1", style, size, {3 + static_cast<int>(box("1", style, size).width()), 10});
            EXPECT_TRUE(same_pixels(*together, *apart));
        }
    }
    auto kerned = blank_canvas(80, 50);
    auto unkerned = blank_canvas(80, 50);
    draw(*kerned, "AV", FontStyle::normal, 30, {3, 10});
    draw(*unkerned, "A", FontStyle::normal, 30, {3, 10});
    // Placed by the plain advance of "A", the "V" lands further right than in the kerned pair, so
    // the two pictures must differ.
    draw(*unkerned, "V", FontStyle::normal, 30, {3 + static_cast<int>(box("A", FontStyle::normal, 30).width()), 10});
    EXPECT_FALSE(same_pixels(*kerned, *unkerned));
}

TEST_F(TextDrawing, BulletComesFromTheFace) {
    auto bullet = blank_canvas(40, 40);
    auto replacement = blank_canvas(40, 40);
    draw(*bullet, "\u2022", FontStyle::normal, 30, {5, 5});
    draw(*replacement, "\uFFFD", FontStyle::normal, 30, {5, 5});
    // A bullet that drew nothing would also differ from the replacement character, so solid ink is
    // asked for besides the difference.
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
        // Two blank canvases would compare equal, so the replacement character has to leave ink
        // for the comparison to mean something.
        EXPECT_GT(ink_of(*replaced).pixels, 0);
        EXPECT_TRUE(same_pixels(*lacking, *replaced));
    }
}

TEST_F(TextDrawing, MalformedUtf8NeverReadsPastTheEnd) {
    // In order: a three-byte sequence without its last byte, a four-byte one without its last, a
    // lone two-byte lead, a byte that UTF-8 never uses, continuation bytes with no lead, and a
    // good character followed by a cut sequence.
    for (std::string_view bytes : {"\xE2\x80", "\xF0\x9F\x98", "\xC3", "\xFF", "\x80\x80", "8\xE2"}) {
        SCOPED_TRACE(bytes.size());
        // An exact-size heap copy, so that a read past the end is caught by the address sanitizer.
        std::unique_ptr<char[]> const copy(new char[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        auto canvas = blank_canvas(80, 40);
        draw(*canvas, {copy.get(), bytes.size()}, FontStyle::normal, 30, {2, 5});
        // Malformed bytes must still leave a mark; they may not silently vanish.
        EXPECT_GT(ink_of(*canvas).pixels, 0);
    }
}

TEST_F(TextDrawing, TextOffAnyEdgeIsCutWithoutComplaint) {
    struct Case { PixelPoint top_left; bool visible; };
    // At size 40 the cell top is 7 rows above the given row and the baseline 32.26 below the cell
    // top. So row -15 puts the baseline at 10.26, inside the 24 rows, while row -60 puts it at
    // -34.74, and row 47 starts the cell at 40, below the canvas. At INT_MIN, taking off those 7
    // rows no longer fits in an int, so the placement has to cope with the extremes too.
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
    // The three canvases get the same glyphs at the same place, so a pixel has the same coverage
    // on each. White on black turns that coverage into a number, which then predicts the other
    // two.
    auto probe = blank_canvas(40, 40, black);
    auto over_fill = blank_canvas(40, 40, fill);
    auto over_white = blank_canvas(40, 40, white);
    draw(*probe, "8@", FontStyle::normal, 30, {2, 5}, white);
    draw(*over_fill, "8@", FontStyle::normal, 30, {2, 5});
    draw(*over_white, "8@", FontStyle::normal, 30, {2, 5}, black);
    // The shift rounds towards minus infinity for negative steps as well: from 255 to 0 at weight
    // 100, -25500 >> 8 is -100 (not -99), which gives 155.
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
                // Level 255 takes the full weight of 256, since 255 x 255 >> 8 is only 254. At 256
                // the step is the whole distance, so the target colour is hit exactly.
                EXPECT_EQ(filled, picture::text_colour);
                EXPECT_EQ(over_white->at(column, row), black);
            } else {
                ++partial;
                // Undoes the rounding of the probe: weight 128 leaves 255 x 128 >> 8 = 127, and
                // 127 + 1 is 128 again.
                int const weight = level + 1;
                Rgb const text = picture::text_colour;
                EXPECT_EQ(filled.r, moved(fill.r, text.r, weight));
                EXPECT_EQ(filled.g, moved(fill.g, text.g, weight));
                EXPECT_EQ(filled.b, moved(fill.b, text.b, weight));
                EXPECT_EQ(over_white->at(column, row).r, 255 - weight);  // a falling step rounds down too
            }
        }
    // Without enough partly covered pixels the blending formula would hardly have been tried.
    EXPECT_GT(partial, 20);
}

// The blend works in sixteen-bit lanes: against the rule it stands for, every byte towards every target
// by every weight, in a run long enough for whole vectors and a tail.
TEST(BlendBytes, MovesEveryByteByTheFloorOfItsWeightedStep) {
    constexpr int count = 256 + 7;
    std::vector<std::uint8_t> pixels(count);
    std::vector<std::int16_t> target(count), weights(count);
    int wrong = 0;
    for (int colour = 0; colour < 256; ++colour)
        for (int weight = 0; weight <= 256; ++weight) {
            for (int i = 0; i < count; ++i) {
                pixels[i] = static_cast<std::uint8_t>(i % 256);
                target[i] = static_cast<std::int16_t>(colour);
                weights[i] = static_cast<std::int16_t>(weight);
            }
            picture::glyphs::blend_bytes(pixels.data(), target.data(), weights.data(), count);
            for (int i = 0; i < count; ++i) {
                int const old = i % 256;
                if (pixels[i] != old + ((colour - old) * weight >> 8)) ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TextDrawing, CachedGlyphsDrawAsFreshlyRenderedOnes) {
    auto first = blank_canvas(60, 60);
    auto again = blank_canvas(60, 60);
    // Makes `fonts` meet "8" at size 30 before the other size comes in between. A glyph kept
    // without regard to its size would then show up in the draws on `again`.
    draw(*first, "88", FontStyle::normal, 30, {3, 3});
    draw(*again, "8", FontStyle::normal, 40, {3, 3});  // same glyph, another size
    draw(*again, "88", FontStyle::normal, 30, {3, 3});
    // Repeats the two draws of `again` in the same order, but with font state that has seen
    // nothing before, so any difference comes from what `fonts` kept.
    picture::Fonts fresh;
    auto expected = blank_canvas(60, 60);
    ASSERT_TRUE(picture::draw_text_at(*expected, fresh, "8", FontStyle::normal, 40, picture::text_colour, {3, 3}).ok());
    ASSERT_TRUE(picture::draw_text_at(*expected, fresh, "88", FontStyle::normal, 30, picture::text_colour, {3, 3}).ok());
    EXPECT_TRUE(same_pixels(*again, *expected));
    // The size 40 glyph lies under the text on `again` only. If the canvases were equal, that draw
    // would have left no trace and the check above would prove little.
    EXPECT_FALSE(same_pixels(*first, *again));
}

// What a text drawn again and again is kept as, and the box a plan tests for it: its runs blended
// again draw it as draw_text_at does, and whatever it changes lies in its reach. Texts cut at every edge,
// on a canvas of later rows, over noise, so that each pixel's own value counts.
TEST_F(TextDrawing, RunsAndReachHoldWhatTheDrawingChanges) {
    struct Case { std::string_view text; FontStyle style; double size; PixelPoint top_left; };
    // The canvases hold rows 300 to 349. Row 290 puts the cell top at 283, so the top is cut; row
    // 340 puts the baseline at 365.26, so the foot is cut; column -30 cuts the left edge. The
    // empty text and row 500 are the cases that change nothing.
    Case const cases[] = {
        {"18446744073709551615", FontStyle::bold, 40, {-30, 310}}, {"7", FontStyle::bold, 40, {70, 290}},
        {"AVAV", FontStyle::normal, 30, {50, 330}},                 {"0", FontStyle::bold, 40, {10, 340}},
        {" \u2022 Loop (1, 2, 1)", FontStyle::normal, 23.5, {5, 300}}, {"", FontStyle::bold, 40, {10, 310}},
        {"9", FontStyle::bold, 40, {10, 500}},  // below the rows held: nothing
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // The generator is seeded afresh on each call, so the three canvases start with identical
        // bytes and any later difference comes from the drawing. Rows are addressed by their own
        // numbers, from first_row() on, not from 0.
        auto noise = [](Canvas& canvas) {
            std::mt19937 random(3);
            for (int row = canvas.first_row(); row < canvas.end_row(); ++row)
                for (std::size_t i = 0; i < canvas.row_bytes(); ++i) canvas.row_data(row)[i] = static_cast<std::uint8_t>(random());
        };
        auto drawn = Canvas::create(100, 50, 300).value();
        auto blended = Canvas::create(100, 50, 300).value();
        noise(*drawn);
        noise(*blended);
        // Stays as it was filled, to tell which pixels the drawing changed.
        auto const before = Canvas::create(100, 50, 300).value();
        noise(*before);
        draw(*drawn, c.text, c.style, c.size, c.top_left);
        common::Result<std::vector<picture::GlyphRun>> const runs =
            picture::text_runs(*blended, fonts, c.text, c.style, c.size, c.top_left);
        ASSERT_TRUE(runs.ok()) << runs.error().message;
        picture::blend_runs(*blended, fonts, runs.value(), picture::text_colour, c.size);
        EXPECT_TRUE(same_pixels(*drawn, *blended));

        common::Result<picture::PixelBox> const reach =
            picture::text_reach(*drawn, fonts, c.text, c.style, c.size, c.top_left);
        ASSERT_TRUE(reach.ok()) << reach.error().message;
        int changed = 0;
        for (int row = drawn->first_row(); row < drawn->end_row(); ++row)
            for (int column = 0; column < 100; ++column) {
                // Only one direction is checked: a changed pixel must lie in the reach, but the
                // reach may hold pixels that did not change, such as the gaps between glyphs.
                if (drawn->at(column, row) == before->at(column, row)) continue;
                ++changed;
                EXPECT_TRUE(reach.value().contains({column, row})) << column << ", " << row;
            }
        // Runs must be left out when nothing visible remains, and may not be missing when
        // something does.
        EXPECT_EQ(changed == 0, runs.value().empty());
        // For a text that changes nothing, the reach is not held to being empty.
        if (changed == 0) continue;
        EXPECT_FALSE(reach.value().empty());
    }
}

// A label drawn within the box of its pixels that stay uncovered: inside the box every pixel is as the
// whole drawing leaves it; outside, the pixels are for what covers them later.
TEST_F(TextDrawing, WithinABoxDrawsWhatTheWholeDrawsThere) {
    // A box amid the text, a strip at the left edge, a corner below the baseline (which falls in
    // row 35) where the whole drawing leaves the background, a box without width, and one that
    // sets no limit. The box without width holds no pixel to compare, so there only the success of
    // the call counts.
    picture::PixelBox const boxes[] = {{30, 12, 71, 31}, {0, 0, 6, 50}, {61, 40, 100, 50}, {50, 20, 50, 31}, picture::every_pixel};
    auto whole = blank_canvas(100, 50);
    draw(*whole, "1234567", FontStyle::bold, 40, {-5, 10});
    for (picture::PixelBox const& box : boxes) {
        SCOPED_TRACE(::testing::Message() << box.left << ", " << box.top << " to " << box.right << ", " << box.bottom);
        auto within = blank_canvas(100, 50);
        ASSERT_TRUE(picture::draw_text_at(*within, fonts, "1234567", FontStyle::bold, 40, picture::text_colour, {-5, 10}, box).ok());
        for (int row = 0; row < 50; ++row)
            for (int column = 0; column < 100; ++column) {
                // Pixels outside the box are deliberately not compared, since their content is not
                // promised.
                if (box.contains({column, row})) {
                    ASSERT_EQ(within->at(column, row), whole->at(column, row)) << column << ", " << row;
                }
            }
    }
}

}  // namespace
