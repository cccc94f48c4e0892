#pragma once
// Text drawn over rows of one colour, as each line of the loop list text is drawn into rows just
// filled: for the work of what shows.

#include <string_view>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"

namespace picture {

// draw_text_at for rows that hold only the colour fill, in every column, wherever the text's glyph cells
// reach: the same pixels and the same outcome. A glyph is copied as drawn over fill, and blended only
// where the text has painted before it. Once a glyph's cell starts right of the canvas and no pair of the
// characters after it moves the pen left, no later glyph can show or fail, and the walk ends there.
common::Status draw_text_over_fill(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                                   Rgb colour, PixelPoint top_left, Rgb fill);

}  // namespace picture
