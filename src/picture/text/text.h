#pragma once
// Text on the canvas: UTF-8 in the faces of Fonts, rendered by FreeType.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"
#include "picture/text/fonts.h"
#include "picture/text/glyph_run.h"
#include "picture/text/metrics.h"

namespace picture {

// Draws UTF-8 text of the given size with its box's top-left corner on top_left; pixels off the
// canvas are dropped, and so are those outside within, which may also be left in any other state:
// they are for what covers them later.
//
// The em is size / 1.24 pixels. Each character is rendered unhinted, in grey levels, into a cell of
// size x size pixels whose top row is top_left.row - floor(0.24 em) and whose left column is the pen
// truncated; the baseline is one em below the cell top. A character the face lacks is drawn as U+FFFD.
common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, PixelBox const& within = every_pixel);

// What draw_text_at would blend, glyph row by glyph row, for a text drawn again and again on one spot of
// a canvas: blend_runs then draws it as draw_text_at does, without a walk through its glyphs. Runs are
// blended in their order, so the runs of one pixel must keep theirs.
common::Result<std::vector<GlyphRun>> text_runs(Canvas const& canvas, Fonts& fonts, std::string_view text,
                                                FontStyle style, double size, PixelPoint top_left);
void blend_runs(Canvas& canvas, Fonts& fonts, std::span<GlyphRun const> runs, Rgb colour, double size);

// The box that holds every pixel of the canvas drawing a text can change: empty when it changes none.
common::Result<PixelBox> text_reach(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style,
                                    double size, PixelPoint top_left);

// Renders every glyph of sample and looks up its advances and the kerning of each neighbouring pair, in
// this style and size, and keeps them. Once it succeeds, drawing any text whose characters and pairs of
// neighbours all occur in sample cannot fail.
common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size);

// The text's box with its top-left corner on top_left: as wide as its advances and kernings scaled to the
// em, and as high as the em, both truncated to whole pixels.
common::Result<PixelBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size,
                                      PixelPoint top_left = {});

}  // namespace picture
