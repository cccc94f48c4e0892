#pragma once
// Filled shapes on the canvas, fully opaque and without anti-aliasing, and the rows they cover.
//
// Pixel rule, for every shape here: pixel (column, row) is the point at those integer
// coordinates, and a shape covers the pixel when that point lies inside the shape or on its
// boundary. Pixels off the canvas are dropped.

#include <array>
#include <cstdint>

#include "picture/paint/canvas.h"

namespace picture {

// The pixels [first, last] of one row of a shape.
struct Span {
    std::int64_t row = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The rows [first_row, end_row) and the columns [0, last_column] that a shape is cut to.
struct Clip {
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;
    std::int64_t last_column = 0;
};
Clip clip_of(Canvas const& canvas);

// The spans of a straight band of the given width centred on the line between two pixels, with square
// ends at them, top to bottom and cut to clip. Its corners are the end pixels moved by width / 2 along
// the unit normal, one to either side, each rounded to a whole pixel with halves away from zero.
// Coinciding ends make no span. The ends may be given either way round: the corners, and so the spans,
// are the same.
class BandSpans {
public:
    BandSpans(PixelPoint from, PixelPoint to, int width, Clip clip);
    // The next span, top to bottom; false once there is none.
    bool next(Span& span);

    // Corners are whole pixels, but kept as doubles: the edge arithmetic is exact for anything near a
    // canvas and merely imprecise, never undefined, for absurd coordinates.
    struct Corner {
        double column;
        double row;
    };
    // One side of the band walked down the rows in whole numbers, with no division per row.
    struct EdgeSteps {
        std::int64_t top = 0, bottom = 0;  // its rows, both included
        std::int64_t low = 0, high = 0;    // a level edge's columns
        std::int64_t base = 0, d_row = 0;
        std::int64_t step_whole = 0, step_rest = 0;  // floor(d_column / d_row), and what it leaves
        std::int64_t whole = 0, rest = 0;            // where it crosses the current row, over d_row
    };

private:
    std::array<Corner, 4> m_quad{};
    std::array<EdgeSteps, 4> m_edges{};
    bool m_stepped = false;  // near the canvas: stepped edges; else a division per edge and row
    std::int64_t m_row = 0;
    std::int64_t m_last_row = -1;
    std::int64_t m_last_column = 0;
};

// The spans of all pixels whose squared distance from the centre is at most radius * radius, top to
// bottom and cut to clip.
class DiscSpans {
public:
    DiscSpans(PixelPoint centre, int radius, Clip clip);
    bool next(Span& span);

private:
    PixelPoint m_centre;
    std::int64_t m_radius = 0;
    std::int64_t m_half = 0;  // the half width of the current row, carried down from row to row
    std::int64_t m_row = 0;
    std::int64_t m_last_row = -1;
    std::int64_t m_last_column = 0;
};

void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour);
void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour);

}  // namespace picture
