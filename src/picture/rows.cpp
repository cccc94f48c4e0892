#include "picture/rows.h"

#include <optional>

#include "picture/chart/last_drawn.h"

namespace picture {

common::Status draw_chart(Canvas& chart, Fonts& fonts, graph_data::NodeTable const& nodes,
                          PositionMap const& positions, graph_data::Path const& path,
                          graph_data::LoopList const& loops) {
    // Most links, marks and segments of a picture with many loops are covered by later segments and marks;
    // when no label can fail, so that those are sure to come, the covered ones are left out.
    std::optional<LastDrawn> last;
    if (!loops.empty() && labels_are_sure(fonts)) last.emplace(chart, fonts, nodes, positions, path, loops);
    LastDrawn const* const covering = last ? &*last : nullptr;
    if (common::Status status = draw_links(chart, nodes, positions, covering); !status.ok()) return status;
    if (common::Status status = draw_node_marks(chart, fonts, nodes, positions, covering); !status.ok()) return status;
    return draw_loops(chart, fonts, nodes, positions, path, loops, covering);
}

PictureRows::PictureRows(Canvas const& chart, Canvas& band, TextLines const& text, Fonts& fonts,
                         std::uint32_t height)
    : m_chart(chart), m_band(band), m_text(text), m_fonts(fonts), m_height(height) {
    m_background_row.reserve(chart.row_bytes());
    for (std::uint32_t column = 0; column < chart.width(); ++column)
        m_background_row.insert(m_background_row.end(), {background_colour.r, background_colour.g, background_colour.b});
}

std::uint8_t const* PictureRows::next() {
    std::uint32_t const row = m_next_row++;
    if (row < chart_rows) return m_chart.row_data(static_cast<int>(row));
    std::uint32_t const text_row = row - chart_rows;
    std::size_t const line = text_row / line_band_rows;
    if (line >= m_text.count) return m_background_row.data();
    if (text_row % line_band_rows == 0) draw_line(line);
    return m_band.row_data(static_cast<int>(row));
}

void PictureRows::draw_line(std::size_t k) {
    m_band.move_to(static_cast<int>(chart_rows + k * line_band_rows));
    // A line paints only the rows of its glyph cells: below them the band keeps its first fill.
    m_band.fill(background_colour, k == 0 ? line_band_rows : static_cast<std::uint32_t>(cell_rows(loop_list_size)));
    if (!m_text_drawn.ok()) return;
    m_text.make(k, m_line);
    m_text_drawn = draw_loop_list_line_over_fill(m_band, m_fonts, k, m_line, background_colour, m_text.alphabet);
}

}  // namespace picture
