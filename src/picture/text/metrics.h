#pragma once
// The sizes that place a text's glyphs, from its size alone.

namespace picture {

// The em of a text size, in pixels: 24.19 for size 30.
constexpr double em_of(double size) { return size / 1.24; }

// A text's glyph cells are size x size pixels and start floor(0.24 em) rows above the top of its box.
constexpr int cell_rows(double size) { return static_cast<int>(size); }
constexpr int cell_rise(double size) { return static_cast<int>(0.24 * em_of(size)); }  // positive: truncation floors

}  // namespace picture
