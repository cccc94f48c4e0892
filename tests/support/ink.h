/*
 * Makes filled canvases and sums up where and how strongly they were drawn on. blank_canvas and
 * ink_of share a default background, so a caller that passes another fill to one must pass it to
 * the other.
 */
#pragma once
// Canvases for the text tests, and what text left on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "picture/chart/style.h"
#include "picture/paint/canvas.h"

namespace support {

using picture::Canvas;
using picture::Rgb;

inline constexpr Rgb background{38, 38, 36};

inline std::unique_ptr<Canvas> blank_canvas(std::uint32_t width, std::uint32_t height, Rgb fill = background) {
    auto made = Canvas::create(width, height);
    EXPECT_TRUE(made.ok());
    std::unique_ptr<Canvas> canvas = std::move(made).value();
    canvas->fill(fill);
    return canvas;
}

// The sizes are compared first, so that memcmp runs only over buffers of equal extent. The
// canvases' first rows are not compared.
inline bool same_pixels(Canvas const& a, Canvas const& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.row_bytes() * a.height()) == 0;
}

// Where a canvas differs from its fill colour.
struct Ink {
    int pixels = 0;
    int in_colour = 0;  // pixels set to the text colour outright
    // Start values that the first inked pixel replaces. With no ink they remain, so first is
    // greater than last.
    int first_column = INT_MAX, last_column = INT_MIN, first_row = INT_MAX, last_row = INT_MIN;
};

inline Ink ink_of(Canvas const& canvas, Rgb fill = background, Rgb colour = picture::text_colour) {
    Ink ink;
    for (int row = canvas.first_row(); row < canvas.end_row(); ++row)
        for (int column = 0; column < static_cast<int>(canvas.width()); ++column) {
            Rgb const pixel = canvas.at(column, row);
            if (pixel == fill) continue;
            ++ink.pixels;
            // Adds 1 for an exact match; partly covered edge pixels count only in `pixels`.
            ink.in_colour += pixel == colour;
            ink.first_column = std::min(ink.first_column, column);
            ink.last_column = std::max(ink.last_column, column);
            ink.first_row = std::min(ink.first_row, row);
            ink.last_row = std::max(ink.last_row, row);
        }
    return ink;
}

}  // namespace support
