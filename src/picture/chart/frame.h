#pragma once
// The canvas geometry: its size, the chart region on top and the text region below, and the chart
// frame that turns a chart point into a canvas pixel.

#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/chart/layout.h"

namespace picture {

inline constexpr std::uint32_t canvas_width = 800;
inline constexpr std::uint32_t chart_region_height = 800;  // the text region starts at this row
inline constexpr Rgb background_colour{38, 38, 36};

// A PNG stores its height in 31 bits.
inline constexpr std::uint32_t max_picture_height = 0x7FFFFFFF;

// 900 + 40 pixels per line of the loop list text, or why a picture of that many lines cannot be made.
common::Result<std::uint32_t> canvas_height(std::size_t text_lines);

// Every pixel drawn through the chart frame lies in the plotting rectangle, columns and rows 10..790.
inline constexpr int plot_first = 10;
inline constexpr int plot_last = 790;

// The chart frame: x 0..800 onto columns 10..789, y 0..800 onto rows 789..10, then clamped to the
// plotting rectangle. Any double is accepted, infinities and NaN included.
PixelPoint chart_to_pixel(ChartPoint chart_pt);

}  // namespace picture
