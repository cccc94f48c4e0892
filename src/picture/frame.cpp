#include "picture/frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace picture {

std::size_t count_text_lines(std::string_view text) {
    std::size_t const feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    bool const open_last_line = !text.empty() && text.back() != '\n';
    return feeds + (open_last_line ? 1 : 0);
}

std::optional<std::uint32_t> canvas_height(std::size_t text_lines) {
    constexpr std::uint64_t base = 900;
    constexpr std::uint64_t line_pitch = 40;
    constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
    if (text_lines > (max - base) / line_pitch) return std::nullopt;
    return static_cast<std::uint32_t>(base + line_pitch * text_lines);
}

namespace {

// A double to a 32-bit int, saturating at both ends; NaN has no direction and becomes 0.
std::int32_t saturate_to_int32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// Maps v of the range [start, end] onto the pixels first..last. The 0.001 lets an offset that
// falls a hair short of a whole pixel, in the direction of the span, count as that pixel.
std::int64_t map_to_span(double v, double start, double end, int first, int last) {
    double const t = (v - start) / (end - start);
    double const d = static_cast<double>(last - first);
    double const offset = d > 0 ? std::floor(t * d + 0.001) : std::ceil(t * d - 0.001);
    // 64 bits, so a saturated offset plus the first pixel cannot overflow before the clamp.
    return std::int64_t{first} + saturate_to_int32(offset);
}

}  // namespace

PixelPoint chart_to_pixel(ChartPoint chart_pt) {
    constexpr double range_start = 0.0;
    constexpr double range_end = 800.0;
    constexpr std::int64_t plot_first = 10;  // the plotting rectangle, both ends included
    constexpr std::int64_t plot_last = 790;
    std::int64_t const column = map_to_span(chart_pt.x, range_start, range_end, 10, 789);
    std::int64_t const row = map_to_span(chart_pt.y, range_start, range_end, 789, 10);
    return {static_cast<int>(std::clamp(column, plot_first, plot_last)),
            static_cast<int>(std::clamp(row, plot_first, plot_last))};
}

}  // namespace picture
