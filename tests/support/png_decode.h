#pragma once
// Decodes PNG bytes with libspng, an implementation independent of the program's encoder, after
// walking the chunks and checking each one's CRC-32 with zlib's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture/paint/canvas.h"

namespace support {

struct PngChunk {
    std::string type;  // e.g. "IHDR", "IDAT", "IEND"
    std::uint32_t length = 0;
    bool operator==(PngChunk const&) const = default;
};

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
    std::vector<PngChunk> chunks;  // in file order
    std::vector<std::uint8_t> rgb;  // width x height x 3, rows top to bottom
    std::string error;              // empty when the bytes were read and decoded

    bool ok() const { return error.empty(); }
    std::vector<std::string> chunk_types() const;
    // Throws std::out_of_range outside the image, which GoogleTest reports as a failure.
    picture::Rgb at(std::uint32_t column, std::uint32_t row) const;
};

// Anything wrong with the bytes (a broken chunk structure, a wrong CRC, bytes after IEND, a failed
// decode, a wrong Adler-32) is recorded in `error`.
DecodedPng decode_png(std::string_view bytes);

}  // namespace support
