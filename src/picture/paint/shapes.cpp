#include "picture/paint/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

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

// One side of the quad, with what every row asks of it worked out once.
struct Edge {
    Corner p;
    double first_row;  // the rows it spans, both ends included
    double last_row;
    double d_column;  // q - p
    double d_row;
    double low_column;  // for a level edge
    double high_column;
};

std::array<Edge, 4> edges_of(Quad const& quad) {
    std::array<Edge, 4> edges;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        Corner const p = quad[i];
        Corner const q = quad[(i + 1) % quad.size()];
        edges[i] = {p, std::min(p.row, q.row), std::max(p.row, q.row), q.column - p.column, q.row - p.row,
                    std::min(p.column, q.column), std::max(p.column, q.column)};
    }
    return edges;
}

// Where the row line meets the quad: the lowest and highest column of its crossings with the
// edges. The band is convex, so every column between them is inside.
bool row_extent(std::array<Edge, 4> const& edges, double row, double& low, double& high) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
    for (Edge const& edge : edges) {
        if (row < edge.first_row || row > edge.last_row) continue;
        if (edge.d_row == 0) {
            low = std::min(low, edge.low_column);
            high = std::max(high, edge.high_column);
        } else {
            double const column = edge.p.column + (row - edge.p.row) * edge.d_column / edge.d_row;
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

// Corners this close to the canvas keep every product of the stepping below well inside 64 bits, and
// every crossing far enough from a whole column that the division above lands on the same side of it.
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

// One side of the quad walked down the rows in whole numbers: where it crosses row top + t is
// base + t * d_column / d_row, kept as its floor (base + whole) and the remainder rest / d_row. The
// same columns, floored and ceiled, as the division gives near the canvas, with no division per row.
struct EdgeSteps {
    std::int64_t top = 0;
    std::int64_t bottom = 0;
    std::int64_t low = 0;  // a level edge's columns
    std::int64_t high = 0;
    std::int64_t base = 0;
    std::int64_t d_row = 0;
    std::int64_t step_whole = 0;  // floor(d_column / d_row), and what it leaves
    std::int64_t step_rest = 0;
    std::int64_t whole = 0;
    std::int64_t rest = 0;

    EdgeSteps(Corner a, Corner b, std::int64_t first_row) {
        if (a.row > b.row) std::swap(a, b);
        top = static_cast<std::int64_t>(a.row);
        bottom = static_cast<std::int64_t>(b.row);
        low = static_cast<std::int64_t>(std::min(a.column, b.column));
        high = static_cast<std::int64_t>(std::max(a.column, b.column));
        base = static_cast<std::int64_t>(a.column);
        d_row = bottom - top;
        if (d_row == 0) return;
        auto const d_column = static_cast<std::int64_t>(b.column) - base;
        step_whole = floor_div(d_column, d_row);
        step_rest = d_column - step_whole * d_row;
        std::int64_t const t = std::clamp<std::int64_t>(first_row - top, 0, d_row);
        whole = floor_div(t * d_column, d_row);
        rest = t * d_column - whole * d_row;
    }
    // Widens [first, last] by where the edge crosses row, if it does, then steps on to the next row.
    void take(std::int64_t row, std::int64_t& first, std::int64_t& last) {
        if (row < top || row > bottom) return;
        if (d_row == 0) {
            first = std::min(first, low);
            last = std::max(last, high);
            return;
        }
        first = std::min(first, base + whole + (rest != 0 ? 1 : 0));
        last = std::max(last, base + whole);
        if (row == bottom) return;
        whole += step_whole;
        rest += step_rest;
        if (rest >= d_row) {
            rest -= d_row;
            ++whole;
        }
    }
};

void fill_quad_in_steps(Canvas& canvas, Quad const& quad, std::int64_t first_row, std::int64_t last_row,
                        Rgb colour) {
    std::array<EdgeSteps, 4> edges{EdgeSteps(quad[0], quad[1], first_row), EdgeSteps(quad[1], quad[2], first_row),
                                   EdgeSteps(quad[2], quad[3], first_row), EdgeSteps(quad[3], quad[0], first_row)};
    std::int64_t const right = rightmost_column(canvas);
    for (std::int64_t row = first_row; row <= last_row; ++row) {
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        for (EdgeSteps& edge : edges) edge.take(row, first, last);
        first = std::max<std::int64_t>(first, 0);
        last = std::min(last, right);
        if (first <= last) canvas.fill_span(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last), colour);
    }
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

void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour) {
    if (from == to) return;
    Quad const quad = band_corners(from, to, width);
    auto const [top, bottom] = std::minmax({quad[0].row, quad[1].row, quad[2].row, quad[3].row});
    double const first_row = std::max(top, static_cast<double>(canvas.first_row()));
    double const last_row = std::min(bottom, static_cast<double>(canvas.end_row() - 1));
    if (first_row > last_row) return;
    if (near_canvas(quad))
        return fill_quad_in_steps(canvas, quad, static_cast<std::int64_t>(first_row), static_cast<std::int64_t>(last_row), colour);
    std::array<Edge, 4> const edges = edges_of(quad);
    for (auto row = static_cast<std::int64_t>(first_row); row <= static_cast<std::int64_t>(last_row); ++row) {
        double low = 0.0;
        double high = 0.0;
        int first = 0;
        int last = 0;
        if (row_extent(edges, static_cast<double>(row), low, high) && clip_span(canvas, low, high, first, last))
            canvas.fill_span(static_cast<int>(row), first, last, colour);
    }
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
    // In the line's own frame, scaled by its length: across it and along it.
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

void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour) {
    if (radius < 0) return;
    // 64 bits throughout: the centre plus or minus the radius, and the radius squared, fit.
    std::int64_t const r = radius;
    std::int64_t const first_row = std::max<std::int64_t>(std::int64_t{centre.row} - r, canvas.first_row());
    std::int64_t const last_row = std::min<std::int64_t>(std::int64_t{centre.row} + r, canvas.end_row() - 1);
    if (first_row > last_row) return;
    std::int64_t const right = rightmost_column(canvas);
    // The widest dx with dx * dx <= room, carried from row to row, where it changes by little; the square
    // root only gives the first guess.
    std::int64_t half = disc_half_width(r, first_row - centre.row);  // within -r..r, as the disc meets the canvas
    for (std::int64_t row = first_row; row <= last_row; ++row) {
        std::int64_t const dy = row - centre.row;
        std::int64_t const room = r * r - dy * dy;
        while (half * half > room) --half;
        while ((half + 1) * (half + 1) <= room) ++half;
        std::int64_t const first = std::max<std::int64_t>(centre.column - half, 0);
        std::int64_t const last = std::min<std::int64_t>(centre.column + half, right);
        if (first <= last)
            canvas.fill_span(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last), colour);
    }
}

std::int64_t disc_half_width(std::int64_t radius, std::int64_t dy) {
    std::int64_t const room = radius * radius - dy * dy;
    auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
    while (half * half > room) --half;
    while ((half + 1) * (half + 1) <= room) ++half;
    return half;
}

}  // namespace picture
