#include "picture/png/png_encode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "picture/paint/geometry.h"
#include "picture/png/checksums.h"

namespace picture {
namespace {

// Level 1: the fastest that keeps the files small (bench/README.md). The default level buffer holds
// enough matches for deflate blocks whose Huffman tables cost little.
constexpr std::uint32_t deflate_level = 1;
constexpr std::uint32_t level_buffer_bytes = ISAL_DEF_LVL1_DEFAULT;

// Filter type None: on the program's flat areas, lines and text every other filter, or a choice per row,
// makes the file larger, besides costing a pass over every row (bench/README.md).
constexpr std::uint8_t filter_none = 0;

// The bytes igzip is told came before the stream: none can start a match, as the stream's first byte,
// a filter type, differs from them.
constexpr std::uint8_t history_byte = 0xFF;
static_assert(history_byte != filter_none);
static_assert(sizeof(isal_dict) <= png_batch_bytes, "the history is built in the batch");

// The zlib stream around igzip's deflate is ours, so that its Adler-32 is summed where the checksum is
// fastest: a window of 32 KiB (CMF 0x78) and no preset dictionary, the header igzip itself writes.
constexpr std::uint8_t zlib_header[] = {0x78, 0x01};
constexpr std::size_t zlib_trailer_bytes = 4;

constexpr std::uint32_t max_dimension = 0x7FFF'FFFF;
constexpr std::uint32_t max_row_pixels = 0xFFFF'FFFF / bytes_per_pixel;

constexpr std::size_t signature_bytes = 8;
constexpr std::size_t chunk_overhead_bytes = 12;  // length and type before the data, CRC-32 after it
constexpr std::size_t ihdr_data_bytes = 13;
constexpr std::size_t out_bytes = signature_bytes + (chunk_overhead_bytes + ihdr_data_bytes) +
                                  (chunk_overhead_bytes + png_idat_bytes) + chunk_overhead_bytes;
constexpr std::size_t memory_alignment = 64;
constexpr std::size_t stream_bytes = (sizeof(isal_zstream) + memory_alignment - 1) / memory_alignment *
                                     memory_alignment;
constexpr std::size_t encoder_memory_bytes = stream_bytes + level_buffer_bytes + png_batch_bytes + out_bytes;

std::uint8_t* put_be32(std::uint8_t* out, std::uint32_t value) {
    *out++ = static_cast<std::uint8_t>(value >> 24);
    *out++ = static_cast<std::uint8_t>(value >> 16);
    *out++ = static_cast<std::uint8_t>(value >> 8);
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

// The eight bytes that open every PNG file.
std::uint8_t* put_signature(std::uint8_t* out) {
    constexpr std::uint8_t signature[signature_bytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return std::copy(std::begin(signature), std::end(signature), out);
}

// A chunk is the length of its data, its type, the data and the CRC-32 of type and data. The data is
// already in place, after the eight bytes of length and type; returns the end of the chunk.
std::uint8_t* seal_chunk(std::uint8_t* chunk, char const (&type)[5], std::uint32_t data_bytes) {
    put_be32(chunk, data_bytes);
    std::copy_n(type, 4, chunk + 4);
    return put_be32(chunk + 8 + data_bytes, crc32(crc32_start, {chunk + 4, 4 + std::size_t{data_bytes}}));
}

// IHDR: the picture's size and how its pixels are stored.
std::uint8_t* put_ihdr(std::uint8_t* chunk, std::uint32_t width, std::uint32_t height) {
    std::uint8_t* data = chunk + 8;
    data = put_be32(data, width);
    data = put_be32(data, height);
    *data++ = 8;  // bit depth
    *data++ = 2;  // colour type: RGB
    *data++ = 0;  // compression method: deflate
    *data++ = 0;  // filter method: the five basic filters
    *data++ = 0;  // interlace method: none
    return seal_chunk(chunk, "IHDR", ihdr_data_bytes);
}

std::uint8_t* put_iend(std::uint8_t* chunk) {
    return seal_chunk(chunk, "IEND", 0);
}

// A row must also fit in one input of igzip, whose counts are 32-bit.
common::Status check_size(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > max_row_pixels || height > max_dimension)
        return common::Error{"a PNG cannot be " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
    return common::success();
}

}  // namespace

std::size_t PngEncoder::memory_bytes() {
    return encoder_memory_bytes;
}

common::Result<std::unique_ptr<PngEncoder>> PngEncoder::create(std::uint32_t width, std::uint32_t height,
                                                               PngSink sink) {
    if (common::Status size = check_size(width, height); !size.ok()) return size.error();
    // One block for igzip's state and buffers and the chunk being written, so that it can lie on a huge
    // page: its faults a page at a time would cost a small picture much of its run (bench/README.md).
    common::PageBuffer memory = common::allocate_pages(encoder_memory_bytes);
    if (!memory)
        return common::Error{"cannot allocate " + std::to_string(encoder_memory_bytes) + " bytes for the encoder"};
    std::uint8_t* const block = memory.get();
    return start(std::unique_ptr<PngEncoder>(new PngEncoder(width, height, std::move(sink), block, std::move(memory))));
}

common::Result<std::unique_ptr<PngEncoder>> PngEncoder::create(std::uint32_t width, std::uint32_t height,
                                                               PngSink sink, std::span<std::uint8_t> memory) {
    if (common::Status size = check_size(width, height); !size.ok()) return size.error();
    auto const address = reinterpret_cast<std::uintptr_t>(memory.data());
    if (memory.size() < encoder_memory_bytes || address % memory_alignment != 0)
        return common::Error{"the encoder needs " + std::to_string(encoder_memory_bytes) + " bytes aligned to " +
                             std::to_string(memory_alignment)};
    return start(std::unique_ptr<PngEncoder>(new PngEncoder(width, height, std::move(sink), memory.data(), nullptr)));
}

// igzip 2.30's x86 level-1 body (isal_deflate_icf_body_hash_hist_01, _02, _04) starts a stream with no
// history by taking its first byte on its own, and there hashes bits 16 to 47 of the stream state's
// address where the third byte belongs: the hash table, and so the matches, then depend on where the
// state lies. Given a history, it never takes that path. This one is never matched, so the stream needs
// no dictionary: its hash table of zeros sends each slot's first look-up to the stream's first byte,
// except the first byte's own, which reaches the whole window back, to the history's first byte.
common::Result<std::unique_ptr<PngEncoder>> PngEncoder::start(std::unique_ptr<PngEncoder> encoder) {
    // Built in the batch, which no row has reached yet; igzip copies it.
    auto* const history = new (encoder->m_batch) isal_dict{};
    history->level = deflate_level;
    history->hist_size = ISAL_DEF_HIST_SIZE;
    history->hash_size = IGZIP_LVL1_HASH_SIZE;
    std::fill(std::begin(history->history), std::end(history->history), history_byte);
    if (int rc = isal_deflate_reset_dict(encoder->m_stream, history); rc != COMP_OK)
        return common::Error{"isal_deflate_reset_dict failed, error " + std::to_string(rc)};
    return encoder;
}

PngEncoder::PngEncoder(std::uint32_t width, std::uint32_t height, PngSink sink, std::uint8_t* memory,
                       common::PageBuffer owned)
    : m_height(height), m_row_bytes(std::size_t{width} * bytes_per_pixel), m_sink(std::move(sink)), m_owned(std::move(owned)),
      m_stream(new (memory) isal_zstream{}), m_level_buffer(memory + stream_bytes),
      m_batch(m_level_buffer + level_buffer_bytes), m_out(m_batch + png_batch_bytes) {
    isal_deflate_init(m_stream);
    m_stream->level = deflate_level;
    m_stream->level_buf = m_level_buffer;
    m_stream->level_buf_size = level_buffer_bytes;
    m_stream->gzip_flag = IGZIP_DEFLATE;  // raw: the zlib header and trailer are put around it here
    m_idat_start = static_cast<std::size_t>(put_ihdr(put_signature(m_out), width, height) - m_out);
    start_idat();
    // The first chunk is empty, so its room holds the header.
    m_stream->next_out = std::copy(std::begin(zlib_header), std::end(zlib_header), m_stream->next_out);
    m_stream->avail_out -= sizeof zlib_header;
}

void PngEncoder::start_idat() {
    m_stream->next_out = m_out + m_idat_start + 8;
    m_stream->avail_out = png_idat_bytes;
}

common::Status PngEncoder::fail(common::Error error) {
    m_status = std::move(error);
    return m_status;
}

// Hands on everything before the full chunk's end; the next chunk starts at the front of the buffer.
common::Status PngEncoder::send_idat() {
    std::uint8_t* const end = seal_chunk(m_out + m_idat_start, "IDAT", png_idat_bytes);
    if (common::Status sent = m_sink({m_out, end}); !sent.ok()) return fail(sent.error());
    m_idat_start = 0;
    start_idat();
    return common::success();
}

common::Status PngEncoder::compress(std::uint8_t const* bytes, std::size_t count, bool end_of_stream) {
    m_adler = adler32(m_adler, {bytes, count});
    m_stream->next_in = const_cast<std::uint8_t*>(bytes);  // igzip only reads its input
    m_stream->avail_in = static_cast<std::uint32_t>(count);
    m_stream->end_of_stream = end_of_stream ? 1 : 0;
    // igzip returns once its input is taken or its output full; at the end, once the stream has ended.
    while (m_stream->avail_in != 0 || (end_of_stream && m_stream->internal_state.state != ZSTATE_END)) {
        if (m_stream->avail_out == 0)
            if (common::Status sent = send_idat(); !sent.ok()) return sent;
        if (int rc = isal_deflate(m_stream); rc != COMP_OK)
            return fail(common::Error{"isal_deflate failed, error " + std::to_string(rc)});
    }
    return common::success();
}

// The stream's last bytes, the Adler-32 of all it holds, where the deflate ended: in the current chunk,
// and in the next one for what does not fit.
common::Status PngEncoder::put_trailer() {
    std::uint8_t trailer[zlib_trailer_bytes];
    put_be32(trailer, m_adler);
    for (std::uint8_t const byte : trailer) {
        if (m_stream->avail_out == 0)
            if (common::Status sent = send_idat(); !sent.ok()) return sent;
        *m_stream->next_out++ = byte;
        --m_stream->avail_out;
    }
    return common::success();
}

common::Status PngEncoder::compress_batch(bool end_of_stream) {
    std::size_t const used = std::exchange(m_batch_used, 0);
    return compress(m_batch, used, end_of_stream);
}

common::Status PngEncoder::write_row(std::uint8_t const* row) {
    if (!m_status.ok()) return m_status;
    if (m_rows_written == m_height) return fail(common::Error{"more rows than its height"});
    ++m_rows_written;
    if (m_batch_used + 1 + m_row_bytes > png_batch_bytes)
        if (common::Status status = compress_batch(false); !status.ok()) return status;
    // A row longer than a batch is long enough for igzip on its own.
    if (1 + m_row_bytes > png_batch_bytes) {
        if (common::Status status = compress(&filter_none, 1, false); !status.ok()) return status;
        return compress(row, m_row_bytes, false);
    }
    m_batch[m_batch_used++] = filter_none;
    std::memcpy(m_batch + m_batch_used, row, m_row_bytes);
    m_batch_used += m_row_bytes;
    return common::success();
}

common::Status PngEncoder::finish() {
    if (!m_status.ok()) return m_status;
    if (m_finished) return fail(common::Error{"the file is already finished"});
    if (m_rows_written != m_height)
        return fail(common::Error{"only " + std::to_string(m_rows_written) + " of " + std::to_string(m_height) +
                                  " rows were given"});
    m_finished = true;
    if (common::Status status = compress_batch(true); !status.ok()) return status;
    if (common::Status status = put_trailer(); !status.ok()) return status;
    std::uint8_t* const idat = m_out + m_idat_start;
    auto const idat_data = static_cast<std::uint32_t>(png_idat_bytes - m_stream->avail_out);
    std::uint8_t* const end = put_iend(seal_chunk(idat, "IDAT", idat_data));
    if (common::Status sent = m_sink({m_out, end}); !sent.ok()) return fail(sent.error());
    return common::success();
}

}  // namespace picture
