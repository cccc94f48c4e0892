#pragma once
// Reads a PNG file back for tests: the header values, the chunk sequence and the pixels as 8-bit RGB.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "picture/paint/canvas.h"
#include "support/png_decode.h"

namespace support {

// Reads and decodes the whole file. Anything wrong with it (unreadable, a broken chunk structure, a
// wrong CRC, bytes after IEND, a failed decode) is recorded as a test failure and in `error`.
DecodedPng read_png_file(std::filesystem::path const& path);

// What keeps the file from being exactly what the program writes: an 8-bit truecolour, non-interlaced
// image of this size made of IHDR, one or more IDAT and IEND. Empty when there is nothing.
std::string format_problem(DecodedPng const& png, std::uint32_t width, std::uint32_t height);

// The first pixel where the decoded image and the canvas differ, as "(column, row): ..." text;
// empty when both have the same size and every pixel is equal.
std::string first_difference(DecodedPng const& png, picture::Canvas const& canvas);

// What pngcheck finds wrong with the file, in its own words; empty when it passes the file, whatever
// else it prints on the way.
std::string pngcheck_problem(std::filesystem::path const& path);
// The same from its exit status (as pclose gives it) and all it printed.
std::string pngcheck_problem(int status, std::string const& output);

}  // namespace support
