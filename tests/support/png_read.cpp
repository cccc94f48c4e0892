/*
 * Reads PNG files back for the tests and puts what is wrong with them into words, an empty string
 * meaning that nothing is. A file is read whole and decoded once, and the format and pixel
 * comparisons then work on that decoded picture. The pngcheck route is separate: it runs the
 * external tool on the file itself and judges its exit status and output.
 */
#include "support/png_read.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/build_paths.h"

namespace support {

// A file that cannot be read or decoded fails the running test here, but the function still
// returns, so a caller that needs the pixels has to check ok() first.
DecodedPng read_png_file(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DecodedPng png;
    if (!in.is_open() || in.bad())
        png.error = "cannot read the file";
    else
        png = decode_png(bytes);
    if (!png.ok()) ADD_FAILURE() << path << ": " << png.error;
    return png;
}

std::string pngcheck_problem(std::filesystem::path const& path) {
    // The quotes keep a path with spaces in one argument, and 2>&1 brings the tool's error
    // messages into the same pipe.
    std::string const command = pngcheck_path().string() + " '" + path.string() + "' 2>&1";
    std::FILE* const pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "cannot run " + command;
    std::string output;
    char buffer[4096];
    while (std::size_t const n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose waits for the tool to end, so it comes after the pipe has been read to its end. It
    // returns a wait status, not the plain exit code: on Linux, exit code 1 shows up as 256.
    return pngcheck_problem(::pclose(pipe), output);
}

std::string pngcheck_problem(int status, std::string const& output) {
    // The verdict is the exit status and the line that starts "OK: ". What else pngcheck says varies
    // with the release: Debian 13's warns first that it runs with another zlib than it was built with.
    bool const ok_line = output.rfind("OK: ", 0) == 0 || output.find("\nOK: ") != std::string::npos;
    // Both signs are required: a zero status without the "OK: " line is still a problem.
    if (status != 0 || !ok_line) return "status " + std::to_string(status) + ": " + output;
    return {};
}

// Gathers every mismatch into one text instead of stopping at the first. Colour type 2 is RGB
// without alpha, and the unary plus prints the byte-sized fields as numbers rather than
// characters.
std::string format_problem(DecodedPng const& png, std::uint32_t width, std::uint32_t height) {
    std::ostringstream text;
    if (png.width != width || png.height != height) text << "size " << png.width << " x " << png.height << "; ";
    if (png.bit_depth != 8 || png.colour_type != 2 || png.interlace != 0)
        text << "bit depth " << +png.bit_depth << ", colour type " << +png.colour_type << ", interlace "
             << +png.interlace << "; ";
    std::vector<std::string> const chunks = png.chunk_types();
    // The size test protects front() and back() on an empty list. It also rejects IHDR directly
    // followed by IEND, where all_of would pass over an empty range.
    bool const idat_only = chunks.size() >= 3 && chunks.front() == "IHDR" && chunks.back() == "IEND" &&
                           std::all_of(chunks.begin() + 1, chunks.end() - 1,
                                       [](std::string const& type) { return type == "IDAT"; });
    if (!idat_only) {
        text << "chunks";
        for (std::string const& type : chunks) text << ' ' << type;
    }
    return text.str();
}

std::string first_difference(DecodedPng const& png, picture::Canvas const& canvas) {
    // Sizes are compared first, so that the loops below stay inside both pictures.
    if (png.width != canvas.width() || png.height != canvas.height())
        return "size " + std::to_string(png.width) + " x " + std::to_string(png.height) + ", canvas " +
               std::to_string(canvas.width()) + " x " + std::to_string(canvas.height());
    // Goes row by row from the top, so the pixel reported is the leftmost difference in the
    // topmost differing row.
    for (std::uint32_t row = 0; row < png.height; ++row) {
        for (std::uint32_t column = 0; column < png.width; ++column) {
            picture::Rgb const got = png.at(column, row);
            picture::Rgb const want = canvas.at(static_cast<int>(column), static_cast<int>(row));
            if (got != want) {
                // Built with a stream: chains of string + string trip a false -Wrestrict in GCC 12 at -O3.
                std::ostringstream text;
                text << '(' << column << ", " << row << "): file " << +got.r << ',' << +got.g << ',' << +got.b
                     << ", canvas " << +want.r << ',' << +want.g << ',' << +want.b;
                return text.str();
            }
        }
    }
    return {};
}

}  // namespace support
