#include "picture/chart/frame.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>

namespace picture {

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
    std::int64_t const column = map_to_span(chart_pt.x, range_start, range_end, 10, 789);
    std::int64_t const row = map_to_span(chart_pt.y, range_start, range_end, 789, 10);
    return {static_cast<int>(std::clamp<std::int64_t>(column, plot_first, plot_last)),
            static_cast<int>(std::clamp<std::int64_t>(row, plot_first, plot_last))};
}

}  // namespace picture
