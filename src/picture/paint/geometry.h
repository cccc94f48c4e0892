#pragma once
// Where things are on the picture: a pixel, a stretch of one row, a box, and what a pixel takes in
// memory. Every extent has one convention: the first pixel is inside, the end is one past the last.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace picture {

// Red, green and blue, a byte each, in that order.
inline constexpr std::size_t bytes_per_pixel = 3;

// A picture pixel: column grows to the right, row grows downward, (0, 0) is the top-left corner.
// Coordinate is int; a narrower type keeps many pixels of one small picture small.
template <class Coordinate>
struct BasicPoint {
    Coordinate column = 0;
    Coordinate row = 0;
    bool operator==(BasicPoint const&) const = default;
};
using PixelPoint = BasicPoint<int>;

// The pixels [first, end) of one row: what drawing a shape or a glyph writes at a time.
struct Span {
    std::int64_t row = 0;
    std::int64_t first = 0;
    std::int64_t end = 0;
    bool empty() const { return first >= end; }
    bool operator==(Span const&) const = default;
};

// The pixels of the columns [left, right) on the rows [top, bottom): empty when either range is.
// Coordinates are 64 bits, as the arithmetic that makes boxes and spans; a narrower type keeps many
// boxes of one small picture small.
template <class Coordinate>
struct BasicBox {
    Coordinate left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    Coordinate width() const { return right - left; }
    Coordinate height() const { return bottom - top; }
    bool contains(PixelPoint p) const { return p.column >= left && p.column < right && p.row >= top && p.row < bottom; }
    // The smallest box that holds both; an empty box adds nothing.
    BasicBox joined(BasicBox const& other) const {
        if (other.empty()) return *this;
        if (empty()) return other;
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    // The pixels in both.
    BasicBox cut_to(BasicBox const& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    bool operator==(BasicBox const&) const = default;
};
using PixelBox = BasicBox<std::int64_t>;

// No pixel a picture can have lies outside it.
inline constexpr PixelBox every_pixel{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};

}  // namespace picture
