#pragma once
// The picture as a stream of rows, top to bottom, so that a picture of any height takes the same memory.
//
// Nothing drawn through the chart frame reaches the rows of the loop list text, and each line of that
// text paints only a band of rows of its own. So the picture is the chart rows, drawn whole and held,
// then one band per line, each drawn when its rows are asked for, then background.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "graph_data/graph_data.h"
#include "picture/paint/canvas.h"
#include "picture/chart/frame.h"
#include "picture/chart/layout.h"
#include "picture/chart/marks.h"
#include "picture/picture.h"
#include "picture/text/text.h"

namespace picture {

// The lowest row that a drawing through the chart frame can paint, its point clamped to the bottom of
// the plotting rectangle: a node's disc, the glyph cells of its label, or a line's half width, rounded
// away from zero.
inline constexpr int chart_reach_row =
    std::max({plot_last + disc_radius,
              plot_last + label_offset - cell_rise(label_size) + cell_rows(label_size) - 1,
              plot_last + (std::max(link_width, segment_width) + 1) / 2});

// The first row that the loop list text can paint: the top of the glyph cells of its first line.
inline constexpr int text_top_row = loop_list_first_row - cell_rise(loop_list_size);

// The rows held for the chart: everything above the loop list text.
inline constexpr std::uint32_t chart_rows = text_top_row;
static_assert(chart_reach_row < text_top_row, "a chart mark could paint over the loop list text");

// Line k of the loop list text paints only within the line_band_rows rows from text_top_row + 40 k.
inline constexpr std::uint32_t line_band_rows = loop_list_pitch;
static_assert(cell_rows(loop_list_size) <= loop_list_pitch, "a line of the loop list text would reach the next");

// Links, node marks, then the loops; stops at the first failure.
common::Status draw_chart(Canvas& chart, Fonts& fonts, graph_data::NodeTable const& nodes,
                          PositionMap const& positions, graph_data::Path const& path,
                          graph_data::LoopList const& loops);

// The rows of one picture of the given height, handed out top to bottom. The caller keeps the chart
// (rows 0 to chart_rows - 1, already drawn) and the band (line_band_rows rows), which each line of the
// text is drawn into in turn.
class PictureRows {
public:
    PictureRows(Canvas const& chart, Canvas& band, TextLines const& text, Fonts& fonts, std::uint32_t height);

    std::uint32_t height() const { return m_height; }
    // The next row: width x 3 bytes, valid until the next call.
    std::uint8_t const* next();
    // Success, or the failure of the first line that could not be drawn; the part of it drawn before the
    // failure stays, and the lines after it are left background.
    common::Status const& text_drawn() const { return m_text_drawn; }

private:
    void draw_line(std::size_t k);

    Canvas const& m_chart;
    Canvas& m_band;
    TextLines const& m_text;
    Fonts& m_fonts;
    std::uint32_t m_height;
    std::uint32_t m_next_row = 0;
    std::string m_line;
    std::vector<std::uint8_t> m_background_row;
    common::Status m_text_drawn = common::success();
};

}  // namespace picture
