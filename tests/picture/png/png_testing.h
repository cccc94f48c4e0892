#pragma once
// What the PNG encoder's and the PNG file's tests share: canvases painted so that a lost, moved or
// repeated byte shows when the picture is decoded, and a check of a message's words.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "picture/paint/canvas.h"

namespace png_testing {

using picture::Canvas;
using picture::Rgb;

inline constexpr Rgb background{38, 38, 36};

inline std::unique_ptr<Canvas> make_canvas(std::uint32_t width, std::uint32_t height) {
    auto canvas = Canvas::create(width, height);
    if (!canvas.ok()) throw std::runtime_error(canvas.error().message);
    return std::move(canvas).value();
}

// Background, distinct corners and one pixel per row whose place and colour follow the row, so that
// swapped, shifted or repeated rows show up as differences.
inline void paint_marks(Canvas& canvas) {
    canvas.fill(background);
    int const last_column = static_cast<int>(canvas.width()) - 1;
    int const last_row = static_cast<int>(canvas.height()) - 1;
    canvas.fill_span({0, 0, 1}, {255, 0, 0});
    canvas.fill_span({0, last_column, last_column + 1}, {0, 255, 0});
    canvas.fill_span({last_row, 0, 1}, {0, 0, 255});
    canvas.fill_span({last_row, last_column, last_column + 1}, {250, 249, 245});
    for (int row = 1; row < last_row; ++row) {
        int const column = row % static_cast<int>(canvas.width());
        auto const shade = static_cast<std::uint8_t>(row);
        canvas.fill_span({row, column, column + 1}, {shade, static_cast<std::uint8_t>(255 - shade), 89});
    }
}

// Pixels that deflate cannot shrink: the file outgrows any write buffer and spans several IDAT chunks.
inline void paint_noise(Canvas& canvas) {
    std::minstd_rand random(12345);
    for (int row = canvas.first_row(); row < canvas.end_row(); ++row) {
        std::uint8_t* p = canvas.row_data(row);
        for (std::size_t i = 0; i < canvas.row_bytes(); ++i) p[i] = static_cast<std::uint8_t>(random() >> 8);
    }
}

inline void expect_contains(std::string const& text, std::string const& part) {
    EXPECT_NE(text.find(part), std::string::npos) << "\"" << text << "\" lacks \"" << part << "\"";
}

}  // namespace png_testing
