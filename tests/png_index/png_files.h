#pragma once
// The PNG files that the index's tests read: pictures the program draws, files of another encoder (zlib,
// with every filter type, filtered here), the index read back row by row, and a file edited into a
// broken one with its CRCs made right again, so that only the fault meant shows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "png_index/png_index.h"

namespace png_files {

// graph.png as the program draws it for this Data.txt.
std::string program_picture(std::string const& data);

// An 8-bit RGB PNG of another encoder: rows that cycle through the five filter types (row y has type
// (y + shift) % 5, each row filtered as that type says), pixels that are partly noise and partly
// flat, zlib at the level given (0: stored blocks only), IDAT chunks of chunk_bytes data each.
struct Filtered {
    std::uint32_t width = 17;
    std::uint32_t height = 40;
    std::uint32_t chunk_bytes = 1000;
    unsigned shift = 0;
    unsigned seed = 1;
    int level = 6;
};
std::string filtered_png(Filtered const& made);

// raw compressed by zlib, as one zlib stream.
std::string zlib(std::string const& raw, int level = 6);
// A PNG of that header and image data: the signature, IHDR, `between` (whole chunks, or nothing), the
// stream in IDAT chunks of chunk_bytes, IEND.
std::string assemble(std::string_view ihdr, std::string const& stream, std::size_t chunk_bytes = 1 << 20,
                     std::string_view between = {});

// A chunk with its length, type, data and a right CRC.
std::string chunk(std::string_view type, std::string_view data);
// The same file with IHDR's thirteen bytes of data replaced, its CRC made right.
std::string with_ihdr(std::string const& png, std::string_view ihdr);
// IHDR's data for these fields.
std::string ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace = 0);
// Where each chunk starts, in file order, with its type.
struct ChunkAt {
    std::size_t offset;
    std::string type;
    std::uint32_t length;
};
std::vector<ChunkAt> chunks_of(std::string const& png);

// The index of the whole file, fed in pieces of piece_bytes.
common::Result<png_index::PngIndex> index_of(std::string const& png, png_index::Spacing spacing = png_index::default_spacing,
                                             std::size_t piece_bytes = 1 << 16);
// Rows [first, end) through the index, as RGB, row after row; fed from read_from() on in pieces.
common::Result<std::string> rows_of(png_index::PngIndex const& index, std::string const& png, std::uint32_t first,
                                    std::uint32_t end, std::size_t piece_bytes = 1 << 16);

}  // namespace png_files
