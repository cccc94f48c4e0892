#include "picture/paint/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace picture {

namespace {

using Corner = BandShape::Corner;
using EdgeSteps = BandShape::EdgeSteps;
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

// Corners this close to the canvas keep every product of the stepping below well inside 64 bits, and
// every crossing far enough from a whole column that the division of the far path lands on the same
// side of it.
constexpr double exact_range = 1 << 20;

bool near_canvas(Quad const& quad) {
    return std::all_of(quad.begin(), quad.end(), [](Corner c) {
        return std::abs(c.column) <= exact_range && std::abs(c.row) <= exact_range;
    });
}

// The floor of a / b for b > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t const q = a / b;
    return q * b > a ? q - 1 : q;
}

// Where the side from a to b crosses row top + t is base + t * d_column / d_row, kept as its floor
// (base + whole) and the remainder rest / d_row.
EdgeSteps edge_steps(Corner a, Corner b, std::int64_t first_row) {
    if (a.row > b.row) std::swap(a, b);
    EdgeSteps edge;
    edge.top = static_cast<std::int64_t>(a.row);
    edge.bottom = static_cast<std::int64_t>(b.row);
    edge.low = static_cast<std::int64_t>(std::min(a.column, b.column));
    edge.high = static_cast<std::int64_t>(std::max(a.column, b.column));
    edge.base = static_cast<std::int64_t>(a.column);
    edge.d_row = edge.bottom - edge.top;
    if (edge.d_row == 0) return edge;
    auto const d_column = static_cast<std::int64_t>(b.column) - edge.base;
    edge.step_whole = floor_div(d_column, edge.d_row);
    edge.step_rest = d_column - edge.step_whole * edge.d_row;
    std::int64_t const t = std::clamp<std::int64_t>(first_row - edge.top, 0, edge.d_row);
    edge.whole = floor_div(t * d_column, edge.d_row);
    edge.rest = t * d_column - edge.whole * edge.d_row;
    return edge;
}

// Far from the canvas: where the row line meets the quad, as the lowest and highest column of its
// crossings with the sides. The band is convex, so every column between them is inside.
bool row_extent(Quad const& quad, double row, double& low, double& high) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        Corner const p = quad[i];
        Corner const q = quad[(i + 1) % quad.size()];
        if (row < std::min(p.row, q.row) || row > std::max(p.row, q.row)) continue;
        if (q.row == p.row) {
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

// A corner as an offset from its end pixel: a band is its two ends moved by the same two offsets, a
// parallelogram along the line, unless rounding moved one end's corners differently from the other's.
struct Offset {
    std::int64_t column = 0;
    std::int64_t row = 0;
    bool operator==(Offset const&) const = default;
};

Offset offset(Corner corner, PixelPoint end) {
    return {static_cast<std::int64_t>(corner.column) - end.column, static_cast<std::int64_t>(corner.row) - end.row};
}

}  // namespace

BandShape band_shape(PixelPoint from, PixelPoint to, int width, PixelBox const& clip) {
    BandShape shape;
    shape.clip = clip;
    if (from == to) return shape;
    shape.quad = band_corners(from, to, width);
    Quad const& quad = shape.quad;
    auto const [top, bottom] = std::minmax({quad[0].row, quad[1].row, quad[2].row, quad[3].row});
    double const first_row = std::max(top, static_cast<double>(clip.top));
    double const last_row = std::min(bottom, static_cast<double>(clip.bottom) - 1);
    if (first_row > last_row) return shape;
    shape.first_row = static_cast<std::int64_t>(first_row);
    shape.end_row = static_cast<std::int64_t>(last_row) + 1;
    shape.stepped = near_canvas(quad);
    if (shape.stepped)
        for (std::size_t i = 0; i < quad.size(); ++i) shape.edges[i] = edge_steps(quad[i], quad[(i + 1) % quad.size()], shape.first_row);
    return shape;
}

bool far_band_span(BandShape const& shape, std::int64_t row, Span& span) {
    double low = 0.0;
    double high = 0.0;
    if (!row_extent(shape.quad, static_cast<double>(row), low, high)) return false;
    double const first = std::max(std::ceil(low), static_cast<double>(shape.clip.left));
    double const end = std::min(std::floor(high) + 1, static_cast<double>(shape.clip.right));
    if (first >= end) return false;
    span = {row, static_cast<std::int64_t>(first), static_cast<std::int64_t>(end)};
    return true;
}

std::int64_t disc_half_width(std::int64_t radius, std::int64_t dy) {
    std::int64_t const room = radius * radius - dy * dy;
    auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
    while (half * half > room) --half;
    while ((half + 1) * (half + 1) <= room) ++half;
    return half;
}

bool band_covered(PixelPoint from, PixelPoint to, int narrow, int wide, int radius) {
    // Ends this close, and widths and radii this small, keep every product below within 64 bits.
    constexpr std::int64_t reach = 1 << 12;
    constexpr int most = 1 << 9;
    std::int64_t const d_column = std::int64_t{to.column} - from.column;
    std::int64_t const d_row = std::int64_t{to.row} - from.row;
    if (from == to) return true;  // nothing is drawn
    if (std::abs(d_column) > reach || std::abs(d_row) > reach || narrow <= 0 || wide <= 0 || narrow > most ||
        wide > most || radius < 0 || radius > most)
        return false;
    Quad const inner = band_corners(from, to, narrow);
    Quad const outer = band_corners(from, to, wide);
    // Near the canvas a band is every whole pixel of its quad, edges included; far from it, not quite.
    if (!near_canvas(inner) || !near_canvas(outer)) return false;
    Offset const a = offset(inner[0], from), b = offset(inner[3], from), c = offset(outer[0], from), e = offset(outer[3], from);
    if (a != offset(inner[1], to) || b != offset(inner[2], to) || c != offset(outer[1], to) || e != offset(outer[2], to))
        return false;
    // In the line's own coordinates, scaled by its length: across it and along it.
    auto const across = [&](Offset o) { return d_column * o.row - d_row * o.column; };
    auto const along = [&](Offset o) { return d_column * o.column + d_row * o.row; };
    std::int64_t const outer_low = std::min(across(c), across(e));
    std::int64_t const outer_high = std::max(across(c), across(e));
    auto const within = [&](Offset o) { return across(o) >= outer_low && across(o) <= outer_high; };
    if (outer_low == outer_high || !within(a) || !within(b)) return false;
    // The inner band lies within the outer one's width. Along the line, the outer band holds all of that
    // width from where its slanted start ends to where its slanted end begins. What lies before or after
    // is the inner band's own slanted start or end, and must lie within radius of its end pixel.
    auto const [start_low, start_high] = std::minmax({along(a), along(b)});
    auto const [outer_start_low, outer_start_high] = std::minmax({along(c), along(e)});
    std::int64_t const most_across = std::max(std::abs(across(a)), std::abs(across(b)));
    std::int64_t const length_squared = d_column * d_column + d_row * d_row;
    auto const near_end = [&](std::int64_t most_along) {
        return most_along * most_along + most_across * most_across <= std::int64_t{radius} * radius * length_squared;
    };
    return near_end(std::max(std::abs(start_low), std::abs(outer_start_high))) &&
           near_end(std::max(std::abs(start_high), std::abs(outer_start_low)));
}

void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour) {
    band_spans(from, to, width, canvas.box(), [&](Span const& span) {
        canvas.fill_span(span, colour);
        return true;
    });
}

void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour) {
    disc_spans(centre, radius, canvas.box(), [&](Span const& span) {
        canvas.fill_span(span, colour);
        return true;
    });
}

}  // namespace picture
