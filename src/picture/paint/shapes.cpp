#include "picture/paint/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace picture {

namespace {

using Corner = BandSpans::Corner;
using EdgeSteps = BandSpans::EdgeSteps;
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

// Widens [first, last] by where the edge crosses row, if it does, then steps on to the next row: the
// same columns, floored and ceiled, as a division gives near the canvas.
void take(EdgeSteps& edge, std::int64_t row, std::int64_t& first, std::int64_t& last) {
    if (row < edge.top || row > edge.bottom) return;
    if (edge.d_row == 0) {
        first = std::min(first, edge.low);
        last = std::max(last, edge.high);
        return;
    }
    first = std::min(first, edge.base + edge.whole + (edge.rest != 0 ? 1 : 0));
    last = std::max(last, edge.base + edge.whole);
    if (row == edge.bottom) return;
    edge.whole += edge.step_whole;
    edge.rest += edge.step_rest;
    if (edge.rest >= edge.d_row) {
        edge.rest -= edge.d_row;
        ++edge.whole;
    }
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

}  // namespace

Clip clip_of(Canvas const& canvas) {
    // The last column that a pixel coordinate (an int) can name.
    auto const last_column = std::min<std::int64_t>(std::int64_t{canvas.width()} - 1, std::numeric_limits<int>::max());
    return {canvas.first_row(), canvas.end_row(), last_column};
}

BandSpans::BandSpans(PixelPoint from, PixelPoint to, int width, Clip clip) : m_last_column(clip.last_column) {
    if (from == to) return;
    m_quad = band_corners(from, to, width);
    auto const [top, bottom] = std::minmax({m_quad[0].row, m_quad[1].row, m_quad[2].row, m_quad[3].row});
    double const first_row = std::max(top, static_cast<double>(clip.first_row));
    double const last_row = std::min(bottom, static_cast<double>(clip.end_row - 1));
    if (first_row > last_row) return;
    m_row = static_cast<std::int64_t>(first_row);
    m_last_row = static_cast<std::int64_t>(last_row);
    m_stepped = near_canvas(m_quad);
    if (m_stepped)
        for (std::size_t i = 0; i < m_quad.size(); ++i)
            m_edges[i] = edge_steps(m_quad[i], m_quad[(i + 1) % m_quad.size()], m_row);
}

bool BandSpans::next(Span& span) {
    for (; m_row <= m_last_row; ++m_row) {
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        if (m_stepped) {
            for (EdgeSteps& edge : m_edges) take(edge, m_row, first, last);
        } else {
            double low = 0.0;
            double high = 0.0;
            if (!row_extent(m_quad, static_cast<double>(m_row), low, high)) continue;
            double const first_column = std::max(std::ceil(low), 0.0);
            double const last_column = std::min(std::floor(high), static_cast<double>(m_last_column));
            if (first_column > last_column) continue;
            first = static_cast<std::int64_t>(first_column);
            last = static_cast<std::int64_t>(last_column);
        }
        first = std::max<std::int64_t>(first, 0);
        last = std::min(last, m_last_column);
        if (first <= last) {
            span = {m_row++, first, last};
            return true;
        }
    }
    return false;
}

DiscSpans::DiscSpans(PixelPoint centre, int radius, Clip clip)
    : m_centre(centre), m_radius(radius), m_last_column(clip.last_column) {
    if (radius < 0) return;
    // 64 bits throughout: the centre plus or minus the radius, and the radius squared, fit.
    m_row = std::max<std::int64_t>(std::int64_t{centre.row} - m_radius, clip.first_row);
    m_last_row = std::min<std::int64_t>(std::int64_t{centre.row} + m_radius, clip.end_row - 1);
    if (m_row > m_last_row) return;
    // The square root only gives the first guess; the half width is then carried from row to row, where
    // it changes by little.
    std::int64_t const dy = m_row - centre.row;  // within -radius..radius, as the disc meets the clip
    m_half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(m_radius * m_radius - dy * dy)));
}

bool DiscSpans::next(Span& span) {
    for (; m_row <= m_last_row; ++m_row) {
        std::int64_t const dy = m_row - m_centre.row;
        std::int64_t const room = m_radius * m_radius - dy * dy;
        while (m_half * m_half > room) --m_half;
        while ((m_half + 1) * (m_half + 1) <= room) ++m_half;
        std::int64_t const first = std::max<std::int64_t>(m_centre.column - m_half, 0);
        std::int64_t const last = std::min<std::int64_t>(m_centre.column + m_half, m_last_column);
        if (first <= last) {
            span = {m_row++, first, last};
            return true;
        }
    }
    return false;
}

void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour) {
    Span span;
    for (BandSpans spans(from, to, width, clip_of(canvas)); spans.next(span);)
        canvas.fill_span(static_cast<int>(span.row), static_cast<int>(span.first), static_cast<int>(span.last), colour);
}

void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour) {
    Span span;
    for (DiscSpans spans(centre, radius, clip_of(canvas)); spans.next(span);)
        canvas.fill_span(static_cast<int>(span.row), static_cast<int>(span.first), static_cast<int>(span.last), colour);
}

}  // namespace picture
