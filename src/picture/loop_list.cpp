/*
 * Places one line of the loop list text on a canvas, either plainly or over a known fill. Both
 * ways get their pixel from loop_list_line_at, so they agree on the place, and a line index out of
 * range returns its error before anything is drawn.
 */
#include "picture/loop_list.h"

#include <limits>

#include "picture/page.h"
#include "picture/text/text.h"
#include "picture/text/text_over_fill.h"

namespace picture {

namespace {

common::Result<PixelPoint> loop_list_line_at(std::size_t k) {
    // Keeps the row within int: (2147483647 - 830) / 40 gives k = 53687070 at most, whose row is
    // 2147483630.
    constexpr std::size_t last_line = (std::numeric_limits<int>::max() - loop_list_first_row) / loop_list_pitch;
    if (k > last_line) return common::Error{"loop list line " + std::to_string(k) + " lies below any picture"};
    return PixelPoint{loop_list_column, loop_list_first_row + loop_list_pitch * static_cast<int>(k)};
}

}  // namespace

common::Status draw_loop_list_line(Canvas& canvas, Fonts& fonts, std::size_t k, std::string_view line) {
    common::Result<PixelPoint> const at = loop_list_line_at(k);
    if (!at.ok()) return at.error();
    return draw_text_at(canvas, fonts, line, loop_list_style, loop_list_size, text_colour, at.value());
}

common::Status draw_loop_list_line_over_fill(Canvas& strip, Fonts& fonts, std::size_t k, std::string_view line,
                                             Rgb fill) {
    common::Result<PixelPoint> const at = loop_list_line_at(k);
    if (!at.ok()) return at.error();
    return draw_text_over_fill(strip, fonts, line, loop_list_style, loop_list_size, text_colour, at.value(), fill);
}

}  // namespace picture
