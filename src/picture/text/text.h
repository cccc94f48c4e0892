#pragma once
// Text on the canvas: UTF-8 in the faces of Fonts, rendered by FreeType.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"
#include "picture/text/metrics.h"

namespace picture {

// The rows [top, bottom] and columns [left, right] of a part of the canvas; empty when top > bottom.
struct PixelBox {
    std::int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return top > bottom || left > right; }
};
inline constexpr PixelBox every_pixel{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};

// Draws UTF-8 text of the given size with its box's top-left corner on top_left; pixels off the
// canvas are dropped, and so are those outside within, which may also be left in any other state:
// they are for what covers them later.
//
// The em is size / 1.24 pixels. Each character is rendered unhinted, in grey levels, into a cell of
// size x size pixels whose top row is top_left.row - floor(0.24 em) and whose left column is the pen
// truncated; the baseline is one em below the cell top. A character the face lacks is drawn as U+FFFD.
common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, PixelBox const& within = every_pixel);

// The pixels [first, end) of a row that drawing a text blends, by weights that the glyph cache of the
// Fonts it was made with keeps; bytes of them are blended, whole blocks past end only where that changes
// nothing. As text_runs makes it, it shows from time 0: blend_runs blends it from shows_from on.
struct TextRun {
    std::int32_t row = 0;
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::uint32_t bytes = 0;
    std::int16_t const* weights = nullptr;
    std::uint64_t shows_from = 0;
};

// What draw_text_at would blend, glyph row by glyph row, for a text drawn again and again on one spot of
// a canvas: blend_runs then draws it as draw_text_at does, without a walk through its glyphs. Runs are
// blended in their order, and only as long as they show: runs ordered by shows_from, those with one
// pixel in common kept in their order, blend only what shows and stop at the first that does not.
common::Result<std::vector<TextRun>> text_runs(Canvas const& canvas, Fonts& fonts, std::string_view text,
                                               FontStyle style, double size, PixelPoint top_left);
void blend_runs(Canvas& canvas, Fonts& fonts, std::span<TextRun const> runs, Rgb colour, double size,
                std::uint64_t time = 0);

// The box that holds every pixel of the canvas drawing a text can change: empty when it changes none.
common::Result<PixelBox> text_reach(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style,
                                    double size, PixelPoint top_left);

// Renders every glyph of sample and looks up its advances and the kerning of each neighbouring pair, in
// this style and size, and keeps them. Once it succeeds, drawing any text whose characters and pairs of
// neighbours all occur in sample cannot fail.
common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size);

// The box the text's top-left corner stands for: the advances and kernings scaled to the em, and the em,
// both truncated to whole pixels.
struct TextBox {
    int width = 0;
    int height = 0;
    bool operator==(TextBox const&) const = default;
};
common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size);

}  // namespace picture
