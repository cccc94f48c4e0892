#pragma once
// The picture as a stream of rows, top to bottom, so that a picture of any height takes the same memory.
//
// Nothing drawn through the chart frame reaches the rows of the loop list text, and each line of that
// text paints only a strip of rows of its own. So the picture is the chart rows, drawn whole and held,
// then one strip per line, each drawn when its rows are asked for, then background.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "picture/loop_list.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"

namespace picture {

// The rows of one picture of the given height, handed out top to bottom or in any order. The caller
// keeps the chart (rows 0 to chart_rows - 1, already drawn) and the strip (strip_rows rows), which each
// line of the text is drawn into in turn, when its rows are first asked for.
class PictureRows {
public:
    PictureRows(Canvas const& chart, Canvas& strip, TextLines const& text, Fonts& fonts, std::uint32_t height);
    PictureRows(Canvas const&, Canvas&, TextLines const&&, Fonts&, std::uint32_t) = delete;  // the text is kept: no temporary

    std::uint32_t height() const { return m_height; }
    // The next row: width x 3 bytes, valid until the next call.
    std::uint8_t const* next() { return row(m_next_row++); }
    // Row y, the same way.
    std::uint8_t const* row(std::uint32_t y);
    // Success, or the failure of the first line that could not be drawn; the part of it drawn before the
    // failure stays, and the lines drawn after it are left background. In top to bottom order, those
    // are the lines below it.
    common::Status const& text_drawn() const { return m_text_drawn; }
    // The line that failed, if one did.
    std::optional<std::size_t> failed_line() const { return m_failed_line; }

private:
    void draw_line(std::size_t k);

    Canvas const& m_chart;
    Canvas& m_strip;
    TextLines const& m_text;
    Fonts& m_fonts;
    std::uint32_t m_height;
    std::uint32_t m_next_row = 0;
    std::optional<std::size_t> m_strip_line;  // the line the strip holds
    bool m_strip_filled = false;              // with background, every row of it at least once
    std::optional<std::size_t> m_failed_line;
    std::string m_line;
    std::vector<std::uint8_t> m_background_row;
    common::Status m_text_drawn = common::success();
};

}  // namespace picture
