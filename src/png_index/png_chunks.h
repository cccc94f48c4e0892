#pragma once
// A PNG's structure read as its bytes arrive: the signature, each chunk's length, type, data and CRC
// (checked with ISA-L's crc32_gzip_refl), the header's fields, and the order of the chunks. The image
// data is handed on as it comes, for the caller to inflate.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"

namespace png_index {

// The picture's size, from IHDR; only an 8-bit RGB PNG that is not interlaced gets this far.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes of one row of the image data: its filter type, then three bytes a pixel.
    std::uint64_t row_bytes() const { return 1 + std::uint64_t{width} * 3; }
    bool operator==(PngHeader const&) const = default;
};

// The widest picture taken: a row of it is held a few times over while it is decoded.
inline constexpr std::uint32_t max_width = std::uint32_t{1} << 20;

// What the bytes just taken were.
struct ChunkPiece {
    enum class Kind {
        nothing,     // part of a structure that is not complete yet, or of a chunk that is skipped
        header,      // IHDR, whole and accepted: header() is set
        image_data,  // bytes of an IDAT chunk's data, in data
        image_end,   // the CRC of an IDAT chunk, checked
        file_end,    // IEND, whole: nothing may follow
    };
    Kind kind = Kind::nothing;
    std::size_t taken = 0;
    std::span<std::uint8_t const> data;  // image_data only: within the bytes given
    std::uint64_t data_offset = 0;       // image_data only: where data starts in the file
};

class ChunkWalker {
public:
    // Takes bytes from the front of `bytes` (at least one, unless there are none) and says what they were.
    // A failure says what is wrong with the file, and where.
    common::Result<ChunkPiece> next(std::span<std::uint8_t const> bytes);
    // The file ended after the bytes given: fails unless it ended just after IEND.
    common::Status end_of_file() const;

    PngHeader const& header() const { return m_header; }
    std::uint64_t offset() const { return m_offset; }  // bytes taken so far
    // Bytes of the current IDAT chunk's data still to come (0 outside one).
    std::uint32_t image_data_left() const;
    bool after_end() const { return m_state == State::after_end; }
    // The chunk being read, for a message: "chunk IDAT at byte 57".
    std::string where() const;

private:
    enum class State { signature, chunk_head, chunk_data, chunk_crc, after_end };
    common::Result<ChunkPiece> take_signature(std::span<std::uint8_t const> bytes);
    common::Result<ChunkPiece> take_head(std::span<std::uint8_t const> bytes);
    common::Result<ChunkPiece> take_data(std::span<std::uint8_t const> bytes);
    common::Result<ChunkPiece> take_crc(std::span<std::uint8_t const> bytes);
    common::Status start_chunk();
    common::Result<ChunkPiece> end_chunk();
    std::size_t gather(std::span<std::uint8_t const> bytes, std::size_t want);

    State m_state = State::signature;
    std::uint64_t m_offset = 0;
    std::uint8_t m_held[8] = {};  // what has come so far of the signature, a chunk's head or its CRC
    std::size_t m_held_bytes = 0;
    std::uint8_t m_ihdr[13] = {};  // IHDR's data, read once its CRC has been checked
    // The chunk being read: where it starts, its type, length, data left and running CRC.
    std::uint64_t m_chunk_offset = 0;
    char m_type[5] = {};
    std::uint32_t m_length = 0;
    std::uint32_t m_left = 0;
    std::uint32_t m_crc = 0;
    PngHeader m_header;
    bool m_seen_header = false;
    bool m_in_image_data = false;  // the last chunk was IDAT
    bool m_seen_image_data = false;
};

}  // namespace png_index
