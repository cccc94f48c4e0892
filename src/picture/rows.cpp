/*
 * Serves the picture row by row: the chart's own rows first, then text lines drawn one at a time
 * into a reused strip, then plain background. Rows asked for in order draw each line once. A
 * drawing failure does not stop the rows; it stays in m_text_drawn.
 */
#include "picture/rows.h"

#include "common/verify.h"
#include "picture/chart/style.h"
#include "picture/page.h"

namespace picture {

PictureRows::PictureRows(Canvas const& chart, Canvas& strip, TextLines const& text, Fonts& fonts,
                         std::uint32_t height)
    : m_chart(chart), m_strip(strip), m_text(text), m_fonts(fonts), m_height(height) {
    m_background_row.reserve(chart.row_bytes());
    for (std::uint32_t column = 0; column < chart.width(); ++column)
        m_background_row.insert(m_background_row.end(), {background_colour.r, background_colour.g, background_colour.b});
}

std::uint8_t const* PictureRows::row(std::uint32_t y) {
    VERIFY(y < m_height);
    if (y < chart_rows) return m_chart.row_data(static_cast<int>(y));
    std::uint32_t const text_row = y - chart_rows;
    std::size_t const line = text_row / strip_rows;
    if (line >= m_text.count) return m_background_row.data();
    if (m_strip_line != line) draw_line(line);
    // Takes the picture's y, since draw_line moved the strip there; drawing another line
    // overwrites these bytes.
    return m_strip.row_data(static_cast<int>(y));
}

void PictureRows::draw_line(std::size_t k) {
    m_strip.move_to(static_cast<int>(chart_rows + k * strip_rows));
    m_strip_line = k;
    // A line paints only the rows of its glyph cells: below them the strip keeps its first fill.
    m_strip.fill(background_colour, m_strip_filled ? static_cast<std::uint32_t>(cell_rows(loop_list_size)) : strip_rows);
    m_strip_filled = true;
    // After a failure, later lines stay blank, so m_failed_line keeps naming the first that
    // failed.
    if (!m_text_drawn.ok()) return;
    m_text.make(k, m_line);
    m_text_drawn = draw_loop_list_line_over_fill(m_strip, m_fonts, k, m_line, background_colour);
    if (!m_text_drawn.ok()) m_failed_line = k;
}

}  // namespace picture
