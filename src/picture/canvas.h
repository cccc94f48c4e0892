#pragma once
// The in-memory RGB picture, bound to the file it is saved to.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/c_free.h"
#include "common/result.h"

namespace picture {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(Rgb const&) const = default;
};

// A canvas pixel: column grows to the right, row grows downward, (0, 0) is the top-left corner.
struct PixelPoint {
    int column = 0;
    int row = 0;
    bool operator==(PixelPoint const&) const = default;
};

// 800 x H pixels of 3 bytes (red, green, blue), rows top to bottom, back to back. When it is destroyed
// unsaved it is written to its file once more, silently, so a failed drawing still leaves the
// picture drawn so far.
class Canvas {
public:
    // A zeroed buffer; fails when width x height x 3 overflows or cannot be allocated.
    static common::Result<std::unique_ptr<Canvas>> create(std::uint32_t width, std::uint32_t height,
                                                          std::string file_name);
    ~Canvas();
    Canvas(Canvas const&) = delete;
    Canvas& operator=(Canvas const&) = delete;

    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    std::uint8_t const* data() const { return m_pixels.get(); }
    std::size_t row_bytes() const { return std::size_t{m_width} * 3; }
    bool written() const { return m_written; }

    bool contains(int column, int row) const {
        return column >= 0 && row >= 0 && static_cast<std::uint32_t>(column) < m_width &&
               static_cast<std::uint32_t>(row) < m_height;
    }
    std::uint8_t* pixel(int column, int row) {
        return m_pixels.get() + static_cast<std::size_t>(row) * row_bytes() + static_cast<std::size_t>(column) * 3;
    }
    Rgb at(int column, int row) const;

    void fill(Rgb colour);
    // Sets the pixels [first, last] of one row; the caller has clipped them to the canvas.
    void fill_span(int row, int first, int last, Rgb colour);

    // Writes the canvas to its file; on success the canvas counts as written.
    common::Status save();

private:
    // calloc: a large buffer comes straight from the kernel already zeroed, with no pass to clear it.
    using PixelBuffer = std::unique_ptr<std::uint8_t[], common::CFree<std::free>>;
    Canvas(std::uint32_t width, std::uint32_t height, PixelBuffer pixels, std::string file_name);

    std::uint32_t m_width;
    std::uint32_t m_height;
    PixelBuffer m_pixels;
    std::string m_file_name;
    bool m_written = false;
};

}  // namespace picture
