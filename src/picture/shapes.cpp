#include "picture/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace picture {

namespace {

// Corners are whole pixels, but kept as doubles: the edge arithmetic below is exact for anything
// near a canvas and merely imprecise, never undefined, for absurd coordinates.
struct Corner {
    double column;
    double row;
};
using Quad = std::array<Corner, 4>;

Quad band_corners(PixelPoint from, PixelPoint to, int width) {
    double const dx = static_cast<double>(to.column) - from.column;
    double const dy = static_cast<double>(to.row) - from.row;
    double const length = std::sqrt(dx * dx + dy * dy);
    double const half = static_cast<double>(width) / 2.0;
    double const off_x = -dy / length * half;
    double const off_y = dx / length * half;
    auto const moved = [](PixelPoint p, double ox, double oy) {
        return Corner{std::round(p.column + ox), std::round(p.row + oy)};
    };
    return {moved(from, off_x, off_y), moved(to, off_x, off_y), moved(to, -off_x, -off_y),
            moved(from, -off_x, -off_y)};
}

// Where the row line meets the quad: the lowest and highest column of its crossings with the
// edges. The band is convex, so every column between them is inside.
bool row_extent(Quad const& quad, double row, double& low, double& high) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        Corner const p = quad[i];
        Corner const q = quad[(i + 1) % quad.size()];
        if (row < std::min(p.row, q.row) || row > std::max(p.row, q.row)) continue;
        if (p.row == q.row) {
            low = std::min({low, p.column, q.column});
            high = std::max({high, p.column, q.column});
        } else {
            double const column = p.column + (row - p.row) * (q.column - p.column) / (q.row - p.row);
            low = std::min(low, column);
            high = std::max(high, column);
        }
    }
    return low <= high;
}

// The last column of the canvas that a pixel coordinate (an int) can name.
int rightmost_column(Canvas const& canvas) {
    return static_cast<int>(std::min<std::uint32_t>(canvas.width() - 1, std::numeric_limits<int>::max()));
}

// The span [low, high] of one row, cut to the canvas; false when nothing of it is on the canvas.
bool clip_span(Canvas const& canvas, double low, double high, int& first, int& last) {
    double const first_column = std::max(std::ceil(low), 0.0);
    double const last_column = std::min(std::floor(high), static_cast<double>(rightmost_column(canvas)));
    if (first_column > last_column) return false;
    first = static_cast<int>(first_column);
    last = static_cast<int>(last_column);
    return true;
}

}  // namespace

void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour) {
    if (from == to) return;
    Quad const quad = band_corners(from, to, width);
    auto const [top, bottom] = std::minmax({quad[0].row, quad[1].row, quad[2].row, quad[3].row});
    double const first_row = std::max(top, static_cast<double>(canvas.first_row()));
    double const last_row = std::min(bottom, static_cast<double>(canvas.end_row() - 1));
    if (first_row > last_row) return;
    for (auto row = static_cast<std::int64_t>(first_row); row <= static_cast<std::int64_t>(last_row); ++row) {
        double low = 0.0;
        double high = 0.0;
        int first = 0;
        int last = 0;
        if (row_extent(quad, static_cast<double>(row), low, high) && clip_span(canvas, low, high, first, last))
            canvas.fill_span(static_cast<int>(row), first, last, colour);
    }
}

void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour) {
    if (radius < 0) return;
    // 64 bits throughout: the centre plus or minus the radius, and the radius squared, fit.
    std::int64_t const r = radius;
    std::int64_t const first_row = std::max<std::int64_t>(std::int64_t{centre.row} - r, canvas.first_row());
    std::int64_t const last_row = std::min<std::int64_t>(std::int64_t{centre.row} + r, canvas.end_row() - 1);
    std::int64_t const right = rightmost_column(canvas);
    for (std::int64_t row = first_row; row <= last_row; ++row) {
        std::int64_t const dy = row - centre.row;
        std::int64_t const room = r * r - dy * dy;
        // The widest dx with dx * dx <= room; the square root only gives the first guess.
        auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
        while (half * half > room) --half;
        while ((half + 1) * (half + 1) <= room) ++half;
        std::int64_t const first = std::max<std::int64_t>(centre.column - half, 0);
        std::int64_t const last = std::min<std::int64_t>(centre.column + half, right);
        if (first <= last)
            canvas.fill_span(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last), colour);
    }
}

}  // namespace picture
