// Arbitrary bytes as a PNG file, indexed in one pass and read back through the index: it never crashes
// or reads out of bounds, the pieces the file is fed in change nothing (but which fault of a damaged
// stream is found first), and on a file that the tests'
// decoder takes (libspng, every CRC and the stream's length checked) the index agrees with it: it takes
// every such 8-bit RGB file that is not interlaced, and each of its rows, read from the nearest restart
// point, is libspng's. A file that the index takes, libspng takes too.
//
// The whole input is the file, in an input of odd size with its chunks' CRCs made right first, so that
// mutations reach the header and the image data behind the CRCs. Its size picks how far apart the
// restart points lie (so that they fall on rows of every filter type) and the size of the pieces the
// second pass is fed in.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <isa-l.h>

#include "png_index/png_index.h"
#include "png_index/row_reader.h"
#include "support/png_decode.h"

namespace {

constexpr std::uint64_t max_decoded_bytes = std::uint64_t{64} << 20;

std::uint32_t read_be32(std::uint8_t const* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Every whole chunk's CRC written as its type and data give it.
void make_crcs_right(std::vector<std::uint8_t>& file) {
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::uint32_t const length = read_be32(file.data() + at);
        if (length > file.size() - at - 12) return;
        std::uint32_t const crc = crc32_gzip_refl(0, file.data() + at + 4, 4 + length);
        for (int i = 0; i < 4; ++i) file[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + std::size_t{length};
    }
}

common::Result<png_index::PngIndex> index_of(std::span<std::uint8_t const> file, png_index::Spacing spacing, std::size_t piece) {
    png_index::PngIndexer indexer(spacing);
    for (std::size_t at = 0; at < file.size(); at += piece)
        if (common::Status fed = indexer.feed(file.subspan(at, std::min(piece, file.size() - at))); !fed.ok()) return fed.error();
    return indexer.finish();
}

// Rows [first, end) through the index, fed the file from where the reader asks, in pieces.
std::string rows_of(png_index::PngIndex const& index, std::span<std::uint8_t const> file, std::uint32_t first, std::uint32_t end,
                    std::size_t piece) {
    std::string rows;
    auto reader = png_index::RowReader::start(index, first, end, [&](std::uint32_t, std::span<std::uint8_t const> rgb) {
        rows.append(reinterpret_cast<char const*>(rgb.data()), rgb.size());
    });
    if (!reader.ok()) __builtin_trap();
    png_index::RowReader& r = *reader.value();
    for (std::size_t at = r.read_from(); at < file.size() && !r.done(); at += piece)
        if (!r.feed(file.subspan(at, std::min(piece, file.size() - at))).ok()) __builtin_trap();
    if (!r.done()) __builtin_trap();
    return rows;
}

// The same message, but for a damaged stream, whose first fault found (a match reaching back too far, a
// row's filter type that PNG does not have) may depend on how far ISA-L had decoded when the pieces ran
// out: the same chunk is named.
bool same_fault(std::string const& a, std::string const& b) {
    if (a == b) return true;
    std::size_t const at_a = a.rfind(", in chunk IDAT at byte "), at_b = b.rfind(", in chunk IDAT at byte ");
    return at_a != std::string::npos && at_b != std::string::npos && a.substr(at_a) == b.substr(at_b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* input, std::size_t size) {
    std::vector<std::uint8_t> bytes(input, input + size);
    if (size % 2 == 1) make_crcs_right(bytes);
    std::uint8_t const* const data = bytes.data();
    std::span<std::uint8_t const> const file{data, size};
    png_index::Spacing const spacing{1 + size % 997};
    std::size_t const piece = 1 + size % 13;
    auto const whole = index_of(file, spacing, size == 0 ? 1 : size);
    auto const pieces = index_of(file, spacing, piece);
    if (whole.ok() != pieces.ok()) __builtin_trap();
    if (!whole.ok() && !same_fault(whole.error().message, pieces.error().message)) __builtin_trap();

    // libspng takes the whole picture into memory, which an input of 4 KiB cannot fill past 4 MiB:
    // deflate writes at most 258 bytes for two bits. A header claiming more is a file the index refuses.
    std::uint64_t const claimed = size >= 24 ? std::uint64_t{read_be32(data + 16)} * read_be32(data + 20) * 3 : 0;
    if (claimed > max_decoded_bytes) {
        if (whole.ok()) __builtin_trap();
        return 0;
    }
    support::DecodedPng const png = support::decode_png({reinterpret_cast<char const*>(data), size});
    bool const shown = png.ok() && png.bit_depth == 8 && png.colour_type == 2 && png.interlace == 0 &&
                       png.width <= png_index::max_width;
    if (shown != whole.ok()) __builtin_trap();
    if (!shown) return 0;

    png_index::PngIndex const& index = whole.value();
    if (index.header.width != png.width || index.header.height != png.height) __builtin_trap();
    std::size_t const row_bytes = std::size_t{png.width} * 3;
    std::string_view const decoded{reinterpret_cast<char const*>(png.rgb.data()), png.rgb.size()};
    if (rows_of(index, file, 0, png.height, piece) != decoded) __builtin_trap();
    // Each row alone, and each band from a restart point to the next, from the nearest point.
    for (std::uint32_t row = 0; row < png.height && row < 64; ++row)
        if (rows_of(pieces.value(), file, row, row + 1, piece) != decoded.substr(row * row_bytes, row_bytes)) __builtin_trap();
    for (png_index::RestartPoint const& point : index.points) {
        std::uint32_t const end = std::min(png.height, point.row + 3);
        if (rows_of(index, file, point.row, end, size) != decoded.substr(point.row * row_bytes, (end - point.row) * row_bytes))
            __builtin_trap();
    }
    return 0;
}
