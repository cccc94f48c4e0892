/*
 * Allocates a canvas and fills its pixels. Filling rows builds the first row and copies it down;
 * filling spans copies from a cached run of one colour, which prepare_pattern extends or restarts
 * when fill_span finds it too short or of another colour.
 */
#include "picture/paint/canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace picture {

common::Result<std::unique_ptr<Canvas>> Canvas::create(std::uint32_t width, std::uint32_t height, int first_row) {
    std::size_t const max = std::numeric_limits<std::size_t>::max();
    // The sign test comes first because first_row turns unsigned in the subtraction. Together they
    // keep end_row() within int.
    bool const rows_fit = first_row >= 0 && height <= std::uint64_t{std::numeric_limits<int>::max()} - first_row;
    // Dividing instead of multiplying keeps the size test itself from overflowing, and height is
    // known to be nonzero by then.
    if (width == 0 || height == 0 || !rows_fit || std::size_t{width} > max / bytes_per_pixel / height)
        return common::Error{"canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large"};
    std::size_t const bytes = std::size_t{width} * height * bytes_per_pixel;
    PixelBuffer pixels = common::allocate_pages(bytes);
    if (!pixels)
        return common::Error{"cannot allocate a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels (" + std::to_string(bytes) + " bytes)"};
    return std::unique_ptr<Canvas>(new Canvas(width, height, first_row, std::move(pixels)));
}

// The pattern gets one full row of bytes, enough for any span cut to box(), so it never needs to
// be resized.
Canvas::Canvas(std::uint32_t width, std::uint32_t height, int first_row, PixelBuffer pixels)
    : m_width(width), m_height(height), m_first_row(first_row), m_pixels(std::move(pixels)), m_pattern(row_bytes()) {}

Rgb Canvas::at(int column, int row) const {
    std::uint8_t const* p = row_data(row) + static_cast<std::size_t>(column) * bytes_per_pixel;
    return {p[0], p[1], p[2]};
}

void Canvas::fill(Rgb colour, std::uint32_t rows) {
    std::uint8_t* const first_row = m_pixels.get();
    rows = std::min(rows, m_height);
    if (rows == 0) return;
    for (std::size_t column = 0; column < m_width; ++column) {
        std::uint8_t* const pixel = first_row + column * bytes_per_pixel;
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
    }
    for (std::uint32_t row = 1; row < rows; ++row)
        std::memcpy(first_row + row * row_bytes(), first_row, row_bytes());
}

void Canvas::prepare_pattern(Rgb colour, std::size_t pixels) {
    // A new colour makes the cached pixels worthless, so the count starts over.
    if (colour != m_pattern_colour) {
        m_pattern_colour = colour;
        m_pattern_pixels = 0;
    }
    // Separate from the colour test, because a first fill in black matches the default colour
    // while the pattern is still empty.
    if (m_pattern_pixels == 0) {
        m_pattern[0] = m_pattern_colour.r;
        m_pattern[1] = m_pattern_colour.g;
        m_pattern[2] = m_pattern_colour.b;
        m_pattern_pixels = 1;
    }
    while (m_pattern_pixels < pixels) {  // doubling: a few copies even for a whole row
        // For 10 pixels the run grows 1, 2, 4, 8, 10. Copying no more than is already there keeps
        // source and destination from overlapping, as memcpy requires.
        std::size_t const copied = std::min(m_pattern_pixels, pixels - m_pattern_pixels);
        std::memcpy(m_pattern.data() + m_pattern_pixels * bytes_per_pixel, m_pattern.data(), copied * bytes_per_pixel);
        m_pattern_pixels += copied;
    }
}

}  // namespace picture
