#pragma once
// Rows of the in-memory RGB picture: the whole of a small picture, or the part of a tall one that is
// being drawn.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/pages.h"
#include "common/result.h"
#include "picture/paint/geometry.h"

namespace picture {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(Rgb const&) const = default;
};

// The rows first_row() .. end_row() - 1 of a picture width() pixels wide, bytes_per_pixel a pixel, rows
// top to bottom, back to back. Drawing uses picture coordinates and keeps only what falls on
// the rows held, so a tall picture can be drawn a stretch of rows at a time.
class Canvas {
public:
    // A zeroed buffer of width x height pixels standing for rows first_row onwards; fails when the
    // size overflows or cannot be allocated.
    static common::Result<std::unique_ptr<Canvas>> create(std::uint32_t width, std::uint32_t height,
                                                          int first_row = 0);
    Canvas(Canvas const&) = delete;
    Canvas& operator=(Canvas const&) = delete;

    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }  // rows held
    int first_row() const { return m_first_row; }
    std::int64_t end_row() const { return std::int64_t{m_first_row} + m_height; }
    std::size_t row_bytes() const { return std::size_t{m_width} * bytes_per_pixel; }
    std::uint8_t const* data() const { return m_pixels.get(); }  // every row held, back to back

    // The pixels held.
    PixelBox box() const { return {0, m_first_row, m_width, end_row()}; }
    std::uint8_t* pixel(std::int64_t column, std::int64_t row) {
        return row_data(row) + static_cast<std::size_t>(column) * bytes_per_pixel;
    }
    std::uint8_t* row_data(std::int64_t row) {
        return m_pixels.get() + static_cast<std::size_t>(row - m_first_row) * row_bytes();
    }
    std::uint8_t const* row_data(std::int64_t row) const { return const_cast<Canvas*>(this)->row_data(row); }
    Rgb at(int column, int row) const;

    // Makes the same buffer stand for the rows from first_row on; the pixels stay as they are.
    void move_to(int first_row) { m_first_row = first_row; }

    // Sets every pixel of the first rows rows, or of all of them.
    void fill(Rgb colour, std::uint32_t rows = UINT32_MAX);
    // Sets the pixels of a span that the caller has cut to box().
    void fill_span(Span const& span, Rgb colour) {
        auto const pixels = static_cast<std::size_t>(span.end - span.first);
        if (colour != m_pattern_colour || m_pattern_pixels < pixels) prepare_pattern(colour, pixels);
        std::memcpy(pixel(span.first, span.row), m_pattern.data(), pixels * bytes_per_pixel);
    }

private:
    using PixelBuffer = common::PageBuffer;
    Canvas(std::uint32_t width, std::uint32_t height, int first_row, PixelBuffer pixels);

    void prepare_pattern(Rgb colour, std::size_t pixels);

    std::uint32_t m_width;
    std::uint32_t m_height;
    int m_first_row;
    PixelBuffer m_pixels;
    // A run of pixels of the colour last filled with, grown as needed: a span is then one memcpy.
    std::vector<std::uint8_t> m_pattern;
    Rgb m_pattern_colour;
    std::size_t m_pattern_pixels = 0;
};

}  // namespace picture
