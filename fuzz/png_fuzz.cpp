// Pictures made of fuzz bytes, encoded by the program's PNG encoder in memory and decoded by the tests'
// decoder (every CRC checked, libspng, the zlib stream held to exactly the rows): the decoded picture
// is the one given, and the file is IHDR, IDAT chunks all of the fixed size but the last, and IEND.
//
// Input layout, read front to back; a byte that runs out reads as 0:
//   bytes 0, 1   width, 1 to 1,024 (little-endian, mod 1,024, plus 1)
//   byte 2       height, 1 to 64 (mod 64, plus 1)
//   byte 3       bit 0: the pixels are noise from a generator seeded with the rest of the input, which
//                deflate cannot shrink; bit 1: 16 times the height, so that noise can span several IDAT
//                chunks
//   the rest     the pixels, repeated over the whole picture (all 0 when there is none)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/png/png_encode.h"
#include "support/png_decode.h"

namespace {

// Filled a block at a time: a loop per byte would cost more than the encoding, counting every
// comparison for coverage.
std::vector<std::uint8_t> make_pixels(std::size_t bytes, bool noise, std::span<std::uint8_t const> rest) {
    std::vector<std::uint8_t> pixels(bytes);
    if (noise) {
        std::seed_seq seed(rest.begin(), rest.end());
        std::mt19937 random(seed);
        for (std::size_t i = 0; i < bytes; i += 4) {
            std::uint32_t const word = random();
            std::memcpy(pixels.data() + i, &word, std::min<std::size_t>(4, bytes - i));
        }
    } else if (!rest.empty()) {
        std::size_t filled = std::min(rest.size(), bytes);
        std::memcpy(pixels.data(), rest.data(), filled);
        for (; filled < bytes; filled *= 2)
            std::memcpy(pixels.data() + filled, pixels.data(), std::min(filled, bytes - filled));
    }
    return pixels;
}

bool has_only_our_chunks(std::vector<support::PngChunk> const& chunks) {
    if (chunks.size() < 3 || chunks.front() != support::PngChunk{"IHDR", 13} ||
        chunks.back() != support::PngChunk{"IEND", 0})
        return false;
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        bool const last_idat = i + 2 == chunks.size();
        if (chunks[i].type != "IDAT" || chunks[i].length == 0 || chunks[i].length > picture::png_idat_bytes ||
            (!last_idat && chunks[i].length != picture::png_idat_bytes))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const byte = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0; };
    std::uint32_t const width = 1 + (byte(0) | byte(1) << 8) % 1024;
    std::uint32_t height = 1 + byte(2) % 64;
    bool const noise = byte(3) & 1;
    if (byte(3) & 2) height *= 16;
    std::span<std::uint8_t const> const rest{data + std::min<std::size_t>(size, 4), data + size};
    std::size_t const row_bytes = std::size_t{width} * 3;
    std::vector<std::uint8_t> const pixels = make_pixels(row_bytes * height, noise, rest);

    std::string file;
    auto sink = [&file](std::span<std::uint8_t const> bytes) {
        file.append(reinterpret_cast<char const*>(bytes.data()), bytes.size());
        return common::success();
    };
    auto encoder = picture::PngEncoder::create(width, height, sink);
    if (!encoder.ok()) __builtin_trap();
    for (std::uint32_t row = 0; row < height; ++row)
        if (!encoder.value()->write_row(pixels.data() + row * row_bytes).ok()) __builtin_trap();
    if (!encoder.value()->finish().ok()) __builtin_trap();

    support::DecodedPng const png = support::decode_png(file);
    if (!png.ok() || png.width != width || png.height != height || png.bit_depth != 8 || png.colour_type != 2 ||
        png.interlace != 0 || png.rgb != pixels || !has_only_our_chunks(png.chunks))
        __builtin_trap();
    return 0;
}
