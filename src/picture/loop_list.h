#pragma once
// The loop list text on the picture: a line every 40 rows below the chart.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"

namespace picture {

// The lines of the loop list text, each made only when the picture reaches it, so that the text is
// never held whole: make(k, line) puts line k (of count), without its line feed, in line.
struct TextLines {
    std::size_t count = 0;
    std::function<void(std::size_t k, std::string& line)> make;
};

// Draws line k of the loop list text in the normal style at size 30 in its place: the plain drawing that
// the one over fill is tested against.
common::Status draw_loop_list_line(Canvas& canvas, Fonts& fonts, std::size_t k, std::string_view line);

// The same into the strip of rows of that line, which holds only fill where the line reaches.
common::Status draw_loop_list_line_over_fill(Canvas& strip, Fonts& fonts, std::size_t k, std::string_view line,
                                             Rgb fill);

}  // namespace picture
