#include "picture/chart/style.h"

#include <algorithm>
#include <cmath>

namespace picture {

namespace {

// Each channel as a multiplication and a separate addition, rounded with halves away from zero.
std::uint8_t palette_channel(double t, double slope, double start) {
    double const value = std::round(t * slope + start);
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

}  // namespace

Rgb loop_colour(std::uint64_t k, std::uint64_t n) {
    constexpr Rgb palette_start{89, 79, 66};
    if (n == 1) return palette_start;
    double const t = static_cast<double>(k) / static_cast<double>(n - 1);
    return {palette_channel(t, 128.0, 89.0), palette_channel(t, 40.0, 79.0), palette_channel(t, 21.0, 66.0)};
}

}  // namespace picture
