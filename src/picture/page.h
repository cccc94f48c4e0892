#pragma once
// The picture from top to bottom: the chart region's 800 rows, then the text region, where line k of
// the loop list text stands at row 830 + 40 k. Each size is written here once.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "picture/chart/frame.h"
#include "picture/chart/style.h"
#include "picture/text/font_lookup.h"
#include "picture/text/metrics.h"

namespace picture {

inline constexpr std::uint32_t canvas_width = 800;
inline constexpr std::uint32_t chart_region_rows = 800;
inline constexpr std::uint32_t text_region_base_rows = 100;  // and loop_list_pitch more per line

// Line k of the loop list text has its box's top-left corner at (20, 830 + 40 k).
inline constexpr int loop_list_column = 20;
inline constexpr int loop_list_first_row = 830;
inline constexpr int loop_list_pitch = 40;
inline constexpr double loop_list_size = 30.0;
inline constexpr FontStyle loop_list_style = FontStyle::normal;

// A PNG stores its height in 31 bits.
inline constexpr std::uint32_t max_picture_height = 0x7FFFFFFF;

// 900 + 40 pixels per line of the loop list text, or why a picture of that many lines cannot be made.
common::Result<std::uint32_t> canvas_height(std::size_t text_lines);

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

// Line k of the loop list text paints only within the strip of strip_rows rows from text_top_row + 40 k.
inline constexpr std::uint32_t strip_rows = loop_list_pitch;
static_assert(cell_rows(loop_list_size) <= loop_list_pitch, "a line of the loop list text would reach the next");

}  // namespace picture
