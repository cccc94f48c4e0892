#pragma once
// Filled shapes on the canvas, fully opaque and without anti-aliasing.
//
// Pixel rule, for every shape here: pixel (column, row) is the point at those integer
// coordinates, and a shape covers the pixel when that point lies inside the shape or on its
// boundary. Pixels off the canvas are dropped.

#include <cstdint>

#include "picture/paint/canvas.h"

namespace picture {

// A straight band of the given width centred on the line between two pixels, with square ends at
// them. Its corners are the end pixels moved by width / 2 along the unit normal, one to either side,
// each rounded to a whole pixel with halves away from zero. Coinciding ends draw nothing. The ends may
// be given either way round: the corners, and so the pixels, are the same.
void fill_band(Canvas& canvas, PixelPoint from, PixelPoint to, int width, Rgb colour);

// Whether every pixel of the band of width narrow between two ends lies in the band of width wide
// between the same ends or within radius of one of the ends: whether that wider band and discs of that
// radius on the ends, drawn later, cover it whole. False when that cannot be shown cheaply.
bool band_covered(PixelPoint from, PixelPoint to, int narrow, int wide, int radius);

// All pixels whose squared distance from the centre is at most radius * radius.
void fill_disc(Canvas& canvas, PixelPoint centre, int radius, Rgb colour);

// The row of a disc dy rows from its centre, for |dy| <= radius: the widest dx with dx * dx + dy * dy at
// most radius * radius. Exact for any radius below 2^31.
std::int64_t disc_half_width(std::int64_t radius, std::int64_t dy);

}  // namespace picture
