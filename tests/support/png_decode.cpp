/*
 * Decodes a PNG held in memory in three passes and reports the first problem as text, where an
 * empty string means success. The first pass walks the chunks and checks their structure and CRCs,
 * the second lets libspng read the header and pixels, and the third inflates the image data again
 * with zlib to check its exact length. Each pass relies on the one before: the third trusts the
 * chunk lengths from the first and needs the image size from the second.
 */
#include "support/png_decode.h"

#include <memory>
#include <stdexcept>

#include <spng.h>
#define ZLIB_CONST  // its input pointers are to const bytes
#include <zlib.h>

#include "common/c_free.h"

namespace support {
namespace {

using common::CFree;
using SpngCtx = std::unique_ptr<spng_ctx, CFree<spng_ctx_free>>;

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

// Each byte is widened before the shift, since as an int a byte of 80 or more shifted by 24 would
// reach the sign bit. 00 00 00 0D gives 13.
std::uint32_t read_be32(unsigned char const* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// Walks the chunks and checks every CRC here, so that none is left to what the decoder happens to read.
std::string list_chunks(std::string_view bytes, std::vector<PngChunk>& chunks) {
    if (bytes.substr(0, png_signature.size()) != png_signature) return "no PNG signature";
    std::size_t pos = png_signature.size();
    while (pos < bytes.size()) {
        // A chunk is at least 12 bytes: length, type and CRC of four each, with the data between
        // type and CRC.
        if (bytes.size() - pos < 12) return "truncated chunk header at byte " + std::to_string(pos);
        auto const* chunk = reinterpret_cast<unsigned char const*>(bytes.data() + pos);
        std::uint32_t const length = read_be32(chunk);
        // Listed before its checks, so that a chunk found broken still appears in the list.
        chunks.push_back({std::string(bytes.substr(pos + 4, 4)), length});
        std::string const& type = chunks.back().type;
        // Subtracting cannot go below zero after the check for 12 bytes, and no sum with an
        // unchecked length is needed.
        if (bytes.size() - pos - 12 < length) return "chunk " + type + " runs past the end of the file";
        // The CRC covers the type and the data but not the length. For an IHDR of 13 bytes that is
        // 17 bytes from offset 4, and the stored CRC is at 21.
        if (crc32(crc32(0, nullptr, 0), chunk + 4, 4 + length) != read_be32(chunk + 8 + length))
            return "chunk " + type + " at byte " + std::to_string(pos) + " has a wrong CRC";
        pos += 12 + std::size_t{length};
        // Stops here even if bytes remain; the comparison of pos with the size below reports them.
        if (type == "IEND") break;
    }
    if (chunks.empty() || chunks.back().type != "IEND") return "no IEND chunk";
    if (pos != bytes.size()) return std::to_string(bytes.size() - pos) + " bytes after IEND";
    return {};
}

// libspng stops reading once it has every row; this holds the whole zlib stream to exactly those rows,
// with nothing after its end.
std::string check_stream_length(std::string_view bytes, std::vector<PngChunk> const& chunks, DecodedPng const& png) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return "inflateInit failed";
    std::unique_ptr<z_stream, CFree<inflateEnd>> const owner{&stream};
    // A row is one filter byte plus three bytes a pixel, so 100 x 50 pixels make 50 x 301 = 15050
    // bytes. This holds for 8-bit RGB without interlacing. Counted in 64 bits, as the product can
    // exceed 32.
    std::uint64_t const want = std::uint64_t{png.height} * (1 + std::uint64_t{png.width} * 3);
    std::uint64_t inflated = 0;
    // Overwritten by each round: only the number of bytes counts, not their content.
    unsigned char scratch[1 << 16];
    int rc = Z_OK;
    std::size_t pos = png_signature.size();
    for (PngChunk const& chunk : chunks) {
        if (chunk.type == "IDAT") {
            // An empty IDAT after the end of the stream is let through, as it carries no data.
            if (rc == Z_STREAM_END && chunk.length != 0) return "IDAT data after the end of the zlib stream";
            stream.next_in = reinterpret_cast<Bytef const*>(bytes.data() + pos + 8);
            stream.avail_in = chunk.length;
            // One zlib stream may span several IDAT chunks, so `stream` carries its state from
            // chunk to chunk. A full output buffer calls for another round even without input
            // left, because inflate may still hold bytes back.
            do {
                stream.next_out = scratch;
                stream.avail_out = sizeof scratch;
                rc = inflate(&stream, Z_NO_FLUSH);
                inflated += sizeof scratch - stream.avail_out;
            } while (rc == Z_OK && (stream.avail_in != 0 || stream.avail_out == 0));
            if (rc == Z_BUF_ERROR) rc = Z_OK;  // it wants the next chunk's bytes
            if (rc != Z_OK && rc != Z_STREAM_END) return "inflate failed, error " + std::to_string(rc);
            if (rc == Z_STREAM_END && stream.avail_in != 0) return "IDAT data after the end of the zlib stream";
        }
        pos += 12 + std::size_t{chunk.length};
    }
    // Also catches a file with no IDAT at all, where rc is still Z_OK.
    if (rc != Z_STREAM_END) return "the zlib stream does not end";
    if (inflated != want)
        return "the image data inflates to " + std::to_string(inflated) + " bytes, not " + std::to_string(want);
    return {};
}

std::string decode(std::string_view bytes, DecodedPng& png) {
    SpngCtx ctx{spng_ctx_new(0)};
    if (!ctx) return "spng_ctx_new failed";
    if (int err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()))
        return std::string{"spng_set_png_buffer failed: "} + spng_strerror(err);
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return std::string{"spng_get_ihdr failed: "} + spng_strerror(err);
    // Stored before the pixels are decoded, so the header fields stay readable when a later step
    // fails.
    png.width = ihdr.width;
    png.height = ihdr.height;
    png.bit_depth = ihdr.bit_depth;
    png.colour_type = ihdr.color_type;
    png.interlace = ihdr.interlace_method;
    std::size_t size = 0;
    // Asks for three bytes a pixel whatever the file's own format, which is why bit depth and
    // colour type are kept separately.
    if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size))
        return std::string{"spng_decoded_image_size failed: "} + spng_strerror(err);
    png.rgb.resize(size);
    if (int err = spng_decode_image(ctx.get(), png.rgb.data(), size, SPNG_FMT_RGB8, 0))
        return std::string{"spng_decode_image failed: "} + spng_strerror(err);
    return {};
}

}  // namespace

std::vector<std::string> DecodedPng::chunk_types() const {
    std::vector<std::string> types;
    for (PngChunk const& chunk : chunks) types.push_back(chunk.type);
    return types;
}

picture::Rgb DecodedPng::at(std::uint32_t column, std::uint32_t row) const {
    // The column needs its own check: in an image 100 wide, column 100 of row 0 would otherwise
    // yield the first pixel of row 1.
    if (column >= width || row >= height)
        throw std::out_of_range("pixel (" + std::to_string(column) + ", " + std::to_string(row) +
                                ") outside the decoded image");
    std::size_t const i = (std::size_t{row} * width + column) * 3;
    return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
}

DecodedPng decode_png(std::string_view bytes) {
    DecodedPng png;
    // A pass runs only while no error is recorded, so the first problem found is the one reported.
    if (png.error = list_chunks(bytes, png.chunks); png.error.empty()) png.error = decode(bytes, png);
    if (png.ok()) png.error = check_stream_length(bytes, png.chunks, png);
    return png;
}

}  // namespace support
