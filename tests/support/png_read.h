#pragma once
// Reads a PNG file back for tests: the header values, the chunk sequence and the pixels as 8-bit RGB.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/canvas.h"

namespace support {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
    std::vector<std::string> chunk_types;  // in file order, e.g. "IHDR", "IDAT", "IEND"
    std::vector<std::uint8_t> rgb;         // width x height x 3, rows top to bottom
    std::string error;                     // empty when the file was read and decoded

    bool ok() const { return error.empty(); }
    // Throws std::out_of_range outside the image, which GoogleTest reports as a failure.
    picture::Rgb at(std::uint32_t column, std::uint32_t row) const;
};

// Reads and decodes the whole file. Anything wrong with it (unreadable, a broken chunk structure, bytes
// after IEND, a failed decode) is recorded as a test failure and in `error`.
DecodedPng read_png_file(std::filesystem::path const& path);

// What keeps the file from being exactly what the program writes: an 8-bit truecolour, non-interlaced
// image of this size made of IHDR, one or more IDAT and IEND. Empty when there is nothing.
std::string format_problem(DecodedPng const& png, std::uint32_t width, std::uint32_t height);

// The first pixel where the decoded image and the canvas differ, as "(column, row): ..." text;
// empty when both have the same size and every pixel is equal.
std::string first_difference(DecodedPng const& png, picture::Canvas const& canvas);

}  // namespace support
