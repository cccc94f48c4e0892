/*
 * Walks a PNG file handed over in pieces of any size, as a state machine: signature, then head,
 * data and CRC of one chunk after another, until IEND. A call of next works on one state only and
 * reports how many bytes it took, so the caller passes the rest again; a field cut by the end of a
 * piece is carried over in m_held_bytes. Order rules are checked at a chunk's head, its CRC after
 * its data, and the header's fields only once that CRC has matched. When the input runs out,
 * end_of_file tells a whole file from a cut one.
 */
#include "png_index/png_chunks.h"

#include <algorithm>
#include <cstring>

#include <isa-l.h>

#include "common/verify.h"

namespace png_index {
namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t head_bytes = 8;  // a chunk's length and type
constexpr std::size_t crc_bytes = 4;
// Width and height of four bytes each, then five fields of one byte: 4 + 4 + 5 = 13.
constexpr std::uint32_t ihdr_bytes = 13;
constexpr std::uint32_t max_length = 0x7FFF'FFFF;  // of a chunk's data, and of either side of the picture

// Big-endian, whatever the host's byte order or the alignment of p: 00 00 01 2C gives 300. Each
// byte is widened before its shift, since a first byte of 0x80 or more would not fit a signed int
// once shifted by 24.
std::uint32_t read_be32(std::uint8_t const* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// The data fields stay at their defaults; take_data fills them in for image data.
ChunkPiece piece_of(std::size_t taken, ChunkPiece::Kind kind = ChunkPiece::Kind::nothing) {
    ChunkPiece piece;
    piece.kind = kind;
    piece.taken = taken;
    return piece;
}

bool is_letter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The kinds of PNG by colour type, as a user would name them.
char const* colour_name(std::uint8_t colour_type) {
    switch (colour_type) {
    case 0: return "a greyscale PNG";
    case 2: return "an RGB PNG";
    case 3: return "a palette PNG";
    case 4: return "a greyscale PNG with alpha";
    case 6: return "an RGB PNG with alpha";
    default: return nullptr;
    }
}

// The default covers types 2, 4 and 6 and would accept any unknown type too, so colour_name must
// have refused those first.
bool valid_depth(std::uint8_t colour_type, std::uint8_t depth) {
    switch (colour_type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return depth == 8 || depth == 16;
    }
}

// The header's fields, in the order the file gives them, each refused in plain words.
common::Result<PngHeader> read_ihdr(std::uint8_t const* data) {
    PngHeader const header{read_be32(data), read_be32(data + 4)};
    std::uint8_t const depth = data[8], colour = data[9], compression = data[10], filter = data[11], interlace = data[12];
    std::string const size = std::to_string(header.width) + " x " + std::to_string(header.height);
    if (header.width == 0 || header.height == 0 || header.width > max_length || header.height > max_length)
        return common::Error{"its header gives a size of " + size + " pixels, which a PNG cannot have"};
    char const* const kind = colour_name(colour);
    if (!kind) return common::Error{"its header gives colour type " + std::to_string(colour) + ", which PNG does not have"};
    if (!valid_depth(colour, depth))
        return common::Error{"its header gives " + std::string{kind} + " a bit depth of " + std::to_string(depth) +
                             ", which PNG does not have"};
    if (compression != 0 || filter != 0)
        return common::Error{"its header gives compression method " + std::to_string(compression) +
                             " and filter method " + std::to_string(filter) + ", where PNG has only 0"};
    if (interlace > 1) return common::Error{"its header gives interlace method " + std::to_string(interlace) + ", which PNG does not have"};
    if (colour != 2 || depth != 8)
        return common::Error{"it is " + std::string{kind} + " of " + std::to_string(depth) + " bits per sample (colour type " +
                             std::to_string(colour) + "); only 8-bit RGB PNGs are shown"};
    if (interlace == 1) return common::Error{"it is interlaced (Adam7); only PNGs that are not interlaced are shown"};
    if (header.width > max_width)
        return common::Error{"it is " + std::to_string(header.width) + " pixels wide; PNGs up to " +
                             std::to_string(max_width) + " pixels wide are shown"};
    return header;
}

}  // namespace

std::string ChunkWalker::where() const {
    return "chunk " + std::string{m_type} + " at byte " + std::to_string(m_chunk_offset);
}

// Zero outside an IDAT chunk's data, and also once its last data byte is taken, as the state has
// then moved on to the CRC.
std::uint32_t ChunkWalker::image_data_left() const {
    return m_state == State::chunk_data && std::strcmp(m_type, "IDAT") == 0 ? m_left : 0;
}

common::Result<ChunkPiece> ChunkWalker::next(std::span<std::uint8_t const> bytes) {
    // An empty piece changes nothing and is no error, even after IEND.
    if (bytes.empty()) return ChunkPiece{};
    common::Result<ChunkPiece> piece = ChunkPiece{};
    switch (m_state) {
    case State::signature: piece = take_signature(bytes); break;
    case State::chunk_head: piece = take_head(bytes); break;
    case State::chunk_data: piece = take_data(bytes); break;
    case State::chunk_crc: piece = take_crc(bytes); break;
    case State::after_end:
        return common::Error{"the file goes on after its IEND chunk, which ends at byte " + std::to_string(m_offset)};
    }
    // Moved on only after the step, so that inside the take functions m_offset is still the file
    // offset of the first byte of bytes. A failed step leaves it where it was.
    if (piece.ok()) m_offset += piece.value().taken;
    return piece;
}

common::Result<ChunkPiece> ChunkWalker::take_signature(std::span<std::uint8_t const> bytes) {
    // Here m_held_bytes counts matched bytes without storing them: after a piece of 3 bytes, the
    // next is compared from signature[3], for at most 5 bytes.
    std::size_t const n = std::min(bytes.size(), sizeof signature - m_held_bytes);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), signature + m_held_bytes))
        return common::Error{"it is not a PNG file: it does not start with the PNG signature"};
    m_held_bytes += n;
    if (m_held_bytes == sizeof signature) {
        m_held_bytes = 0;
        m_state = State::chunk_head;
    }
    return piece_of(n);
}

// Adds bytes to m_held until it holds `want` of them; returns how many it took.
std::size_t ChunkWalker::gather(std::span<std::uint8_t const> bytes, std::size_t want) {
    // The count must be back at 0 before a new field is begun, which is why the callers reset it
    // as soon as theirs is complete.
    VERIFY(want <= sizeof m_held && m_held_bytes < want);
    std::size_t const n = std::min(bytes.size(), want - m_held_bytes);
    std::copy_n(bytes.begin(), n, m_held + m_held_bytes);
    m_held_bytes += n;
    return n;
}

common::Result<ChunkPiece> ChunkWalker::take_head(std::span<std::uint8_t const> bytes) {
    std::size_t const n = gather(bytes, head_bytes);
    if (m_held_bytes < head_bytes) return piece_of(n);
    m_held_bytes = 0;
    // The head may have come in several pieces, so its start is counted back from its end: for a
    // head at 33 cut after 3 bytes, m_offset is 36 and n is 5, and 36 + 5 - 8 = 33.
    m_chunk_offset = m_offset + n - head_bytes;
    m_length = m_left = read_be32(m_held);
    std::copy_n(m_held + 4, 4, m_type);
    // This message gives the offset alone, without where(), because the type's bytes need not be
    // printable.
    if (!std::all_of(m_held + 4, m_held + 8, is_letter))
        return common::Error{"the chunk at byte " + std::to_string(m_chunk_offset) +
                             " has no valid type: the file is damaged or is not a PNG"};
    if (m_length > max_length)
        return common::Error{where() + " gives a length of " + std::to_string(m_length) + " bytes, more than a chunk may have"};
    // A chunk's CRC covers its type and data but not its length, so it starts from the last four
    // bytes of the head.
    m_crc = crc32_gzip_refl(0, m_held + 4, 4);
    if (common::Status started = start_chunk(); !started.ok()) return started.error();
    // A chunk without data goes straight to its CRC.
    m_state = m_left == 0 ? State::chunk_crc : State::chunk_data;
    return piece_of(n);
}

// What may come where: IHDR first, the IDAT chunks one after another, IEND last; any other chunk that
// a decoder may skip is skipped, and PLTE, which an RGB PNG may hold as a hint.
common::Status ChunkWalker::start_chunk() {
    std::string_view const type{m_type, 4};
    bool const first = !m_seen_header;
    // Catches both a first chunk other than IHDR and an IHDR after the first. m_seen_header is set
    // in end_chunk, so it is still false while the first IHDR's own head is checked.
    if (first != (type == "IHDR"))
        return common::Error{first ? "its first chunk is " + std::string{type} + ", not IHDR: the file is damaged"
                                   : where() + " is a second IHDR"};
    // take_data places the header's bytes by counting back from 13, so no other length may get
    // that far.
    if (type == "IHDR" && m_length != ihdr_bytes)
        return common::Error{where() + " has " + std::to_string(m_length) + " bytes of data, not " + std::to_string(ihdr_bytes)};
    // m_in_image_data still tells of the chunk before this one: IDAT after IDAT passes, IDAT after
    // a skipped chunk that followed image data does not.
    if (type == "IDAT" && !m_in_image_data && m_seen_image_data)
        return common::Error{where() + " comes after other chunks that follow the image data: its IDAT chunks must be one after another"};
    if (type == "IEND" && !m_seen_image_data) return common::Error{"it has no IDAT chunk: the file holds no image data"};
    if (type == "IEND" && m_length != 0) return common::Error{where() + " has " + std::to_string(m_length) + " bytes of data, not 0"};
    // PNG marks a critical chunk by a capital first letter of its type.
    bool const critical = type[0] >= 'A' && type[0] <= 'Z';
    if (critical && type != "IHDR" && type != "IDAT" && type != "IEND" && type != "PLTE")
        return common::Error{where() + " is a critical chunk that this viewer does not know, so the picture cannot be read"};
    m_in_image_data = type == "IDAT";
    m_seen_image_data = m_seen_image_data || m_in_image_data;
    return common::success();
}

common::Result<ChunkPiece> ChunkWalker::take_data(std::span<std::uint8_t const> bytes) {
    std::size_t const n = std::min<std::size_t>(bytes.size(), m_left);
    std::span<std::uint8_t const> const data = bytes.first(n);
    m_crc = crc32_gzip_refl(m_crc, data.data(), n);
    // Must come before m_left is lowered: with 8 of the 13 bytes left, 5 are already stored and
    // the copy goes to index 5.
    if (std::strcmp(m_type, "IHDR") == 0) std::copy_n(data.begin(), n, m_ihdr + (ihdr_bytes - m_left));
    m_left -= static_cast<std::uint32_t>(n);
    if (m_left == 0) m_state = State::chunk_crc;
    if (!m_in_image_data) return piece_of(n);
    ChunkPiece piece = piece_of(n, ChunkPiece::Kind::image_data);
    // A view into the caller's bytes, not a copy. It is handed out before the chunk's CRC can be
    // checked, so damage in it is reported only later, by take_crc.
    piece.data = data;
    piece.data_offset = m_offset;
    return piece;
}

common::Result<ChunkPiece> ChunkWalker::take_crc(std::span<std::uint8_t const> bytes) {
    std::size_t const n = gather(bytes, crc_bytes);
    if (m_held_bytes < crc_bytes) return piece_of(n);
    m_held_bytes = 0;
    if (read_be32(m_held) != m_crc) return common::Error{where() + " has a wrong CRC: the file is damaged"};
    common::Result<ChunkPiece> piece = end_chunk();
    // end_chunk reports 0 bytes taken, as it does not know how many of the CRC's bytes came in
    // this piece.
    if (piece.ok()) piece.value().taken = n;
    return piece;
}

common::Result<ChunkPiece> ChunkWalker::end_chunk() {
    std::string_view const type{m_type, 4};
    m_state = State::chunk_head;
    if (type == "IHDR") {
        common::Result<PngHeader> header = read_ihdr(m_ihdr);
        if (!header.ok()) return header.error();
        m_header = header.value();
        m_seen_header = true;
        return piece_of(0, ChunkPiece::Kind::header);
    }
    // Given after every IDAT chunk, not just the last: whether another follows shows only at the
    // next head.
    if (type == "IDAT") return piece_of(0, ChunkPiece::Kind::image_end);
    if (type == "IEND") {
        m_state = State::after_end;
        return piece_of(0, ChunkPiece::Kind::file_end);
    }
    return ChunkPiece{};
}

// To be asked once there are no more bytes. Only a file whose IEND chunk was read through its CRC
// is whole; ending exactly between two chunks still counts as cut short.
common::Status ChunkWalker::end_of_file() const {
    std::string const at = std::to_string(m_offset);
    switch (m_state) {
    case State::signature:
        return common::Error{m_offset == 0 ? std::string{"the file is empty"}
                                           : "it is not a PNG file: it has only " + at + " bytes, fewer than the PNG signature"};
    case State::chunk_head:
        return common::Error{m_held_bytes == 0 ? "the file is cut short: it ends at byte " + at + ", before its IEND chunk"
                                               : "the file is cut short: it ends at byte " + at + ", inside the head of a chunk"};
    case State::chunk_data:
    case State::chunk_crc:
        return common::Error{"the file is cut short: it ends at byte " + at + ", inside " + where()};
    case State::after_end: return common::success();
    }
    return common::success();
}

}  // namespace png_index
