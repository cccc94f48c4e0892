#pragma once
// The canvas geometry: its size, the chart region on top and the text region below, and the chart
// frame that turns a chart point into a canvas pixel.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "picture/canvas.h"
#include "picture/layout.h"

namespace picture {

inline constexpr std::uint32_t canvas_width = 800;
inline constexpr std::uint32_t chart_region_height = 800;  // the text region starts at this row
inline constexpr Rgb background_colour{38, 38, 36};

// Lines of a text: one per line feed, plus a last one when something non-empty follows the final
// line feed. Carriage returns count for nothing.
std::size_t count_text_lines(std::string_view text);

// 900 + 40 pixels per line of the loop list text; nothing when that does not fit 32 bits, which is
// as fatal as a canvas that cannot be allocated.
std::optional<std::uint32_t> canvas_height(std::size_t text_lines);

// The chart frame: x 0..800 onto columns 10..789, y 0..800 onto rows 789..10, then clamped to the
// plotting rectangle, columns and rows 10..790. Any double is accepted, infinities and NaN included.
PixelPoint chart_to_pixel(ChartPoint chart_pt);

}  // namespace picture
