#pragma once
// Filled shapes on the canvas, fully opaque and without anti-aliasing, and the rows they cover.
//
// Pixel rule, for every shape here: pixel (column, row) is the point at those integer
// coordinates, and a shape covers the pixel when that point lies inside the shape or on its
// boundary. Pixels off the canvas are dropped.

#include <algorithm>
#include <array>
#include <cstdint>

#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"

namespace picture {

// A straight band of the given width centred on the line between two pixels, with square ends at them.
// Its corners are the end pixels moved by width / 2 along the unit normal, one to either side, each
// rounded to a whole pixel with halves away from zero. Coinciding ends make no span. The ends may be
// given either way round: the corners, and so the spans, are the same.
struct BandShape {
    // Corners are whole pixels, but kept as doubles: the edge arithmetic is exact for anything near a
    // canvas and merely imprecise, never undefined, for absurd coordinates.
    struct Corner {
        double column;
        double row;
    };
    // One side walked down the rows in whole numbers, with no division per row.
    struct EdgeSteps {
        std::int64_t top = 0, bottom = 0;  // the rows of its two ends
        std::int64_t low = 0, high = 0;    // a level side's columns
        std::int64_t base = 0, d_row = 0;
        std::int64_t step_whole = 0, step_rest = 0;  // floor(d_column / d_row), and what it leaves
        std::int64_t whole = 0, rest = 0;            // where it crosses the current row, over d_row
    };

    std::array<Corner, 4> quad{};
    std::array<EdgeSteps, 4> edges{};  // ready from first_row on, when stepped
    bool stepped = false;  // near the canvas; far from it, a division per side and row
    // The rows [first_row, end_row) of the band within the box it is cut to, and that box.
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;
    PixelBox clip;
};
BandShape band_shape(PixelPoint from, PixelPoint to, int width, PixelBox const& clip);
// The span of one row of a band far from the canvas, if it has one there.
bool far_band_span(BandShape const& shape, std::int64_t row, Span& span);

// Widens [first, last] by where the side crosses row, if it does, then steps on to the next row: the
// same columns, floored and ceiled, as a division gives near the canvas.
inline void take_side(BandShape::EdgeSteps& edge, std::int64_t row, std::int64_t& first, std::int64_t& last) {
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

// Calls visit(span) for each span of the band, top to bottom and cut to clip, until visit returns false;
// false then. The clip is a copy, which no pixel that visit writes can alias: it stays in registers.
template <class Visit>
bool band_spans(PixelPoint from, PixelPoint to, int width, PixelBox clip, Visit&& visit) {
    BandShape const shape = band_shape(from, to, width, clip);
    Span span;
    if (!shape.stepped) {
        for (std::int64_t row = shape.first_row; row < shape.end_row; ++row)
            if (far_band_span(shape, row, span) && !visit(span)) return false;
        return true;
    }
    // The sides in a copy of their own, which no pixel that visit writes can alias: they stay in registers.
    std::array<BandShape::EdgeSteps, 4> edges = shape.edges;
    for (std::int64_t row = shape.first_row; row < shape.end_row; ++row) {
        std::int64_t first = INT64_MAX;
        std::int64_t last = INT64_MIN;
        for (BandShape::EdgeSteps& edge : edges) take_side(edge, row, first, last);
        first = std::max<std::int64_t>(first, clip.left);
        std::int64_t const end = std::min<std::int64_t>(last + 1, clip.right);
        if (first < end && !visit(Span{row, first, end})) return false;
    }
    return true;
}

// Whether every pixel of the band of width narrow between two ends lies in the band of width wide
// between the same ends or within radius of one of the ends: whether that wider band and discs of that
// radius on the ends, drawn later, cover it whole. False when that cannot be shown cheaply.
bool band_covered(PixelPoint from, PixelPoint to, int narrow, int wide, int radius);

// The widest dx with dx * dx + dy * dy at most radius * radius, for |dy| <= radius. Exact for any radius
// below 2^31.
std::int64_t disc_half_width(std::int64_t radius, std::int64_t dy);

// Calls visit(span) for each span of the pixels whose squared distance from the centre is at most
// radius * radius, top to bottom and cut to clip, until visit returns false; false then. The clip is a
// copy, as for bands.
template <class Visit>
bool disc_spans(PixelPoint centre, int radius, PixelBox clip, Visit&& visit) {
    if (radius < 0) return true;
    // 64 bits throughout: the centre plus or minus the radius, and the radius squared, fit.
    std::int64_t const r = radius;
    std::int64_t const first_row = std::max<std::int64_t>(std::int64_t{centre.row} - r, clip.top);
    std::int64_t const end_row = std::min<std::int64_t>(std::int64_t{centre.row} + r + 1, clip.bottom);
    if (first_row >= end_row) return true;
    // The half width is carried from row to row, where it changes by little.
    std::int64_t half = disc_half_width(r, first_row - centre.row);
    for (std::int64_t row = first_row; row < end_row; ++row) {
        std::int64_t const dy = row - centre.row;
        std::int64_t const room = r * r - dy * dy;
        while (half * half > room) --half;
        while ((half + 1) * (half + 1) <= room) ++half;
        std::int64_t const first = std::max<std::int64_t>(centre.column - half, clip.left);
        std::int64_t const end = std::min<std::int64_t>(centre.column + half + 1, clip.right);
        if (first < end && !visit(Span{row, first, end})) return false;
    }
    return true;
}

void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour);
void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour);

}  // namespace picture
