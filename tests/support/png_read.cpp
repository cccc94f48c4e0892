#include "support/png_read.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <gtest/gtest.h>
#include <spng.h>

#include "common/c_free.h"

namespace support {
namespace {

using common::CFree;
using SpngCtx = std::unique_ptr<spng_ctx, CFree<spng_ctx_free>>;

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

std::uint32_t read_be32(unsigned char const* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// Walks the chunk headers only; the CRCs and the contents are left to the decoder.
std::string list_chunks(std::string const& bytes, std::vector<std::string>& types) {
    if (bytes.compare(0, png_signature.size(), png_signature) != 0) return "no PNG signature";
    std::size_t pos = png_signature.size();
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 12) return "truncated chunk header at byte " + std::to_string(pos);
        auto const* header = reinterpret_cast<unsigned char const*>(bytes.data() + pos);
        std::size_t const length = read_be32(header);
        types.emplace_back(bytes, pos + 4, 4);
        if (bytes.size() - pos - 12 < length) return "chunk " + types.back() + " runs past the end of the file";
        pos += 12 + length;
        if (types.back() == "IEND") break;
    }
    if (types.empty() || types.back() != "IEND") return "no IEND chunk";
    if (pos != bytes.size()) return std::to_string(bytes.size() - pos) + " bytes after IEND";
    return {};
}

std::string decode(std::string const& bytes, DecodedPng& png) {
    SpngCtx ctx{spng_ctx_new(0)};
    if (!ctx) return "spng_ctx_new failed";
    if (int err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()))
        return std::string{"spng_set_png_buffer failed: "} + spng_strerror(err);
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return std::string{"spng_get_ihdr failed: "} + spng_strerror(err);
    png.width = ihdr.width;
    png.height = ihdr.height;
    png.bit_depth = ihdr.bit_depth;
    png.colour_type = ihdr.color_type;
    png.interlace = ihdr.interlace_method;
    std::size_t size = 0;
    if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size))
        return std::string{"spng_decoded_image_size failed: "} + spng_strerror(err);
    png.rgb.resize(size);
    if (int err = spng_decode_image(ctx.get(), png.rgb.data(), size, SPNG_FMT_RGB8, 0))
        return std::string{"spng_decode_image failed: "} + spng_strerror(err);
    return {};
}

}  // namespace

picture::Rgb DecodedPng::at(std::uint32_t column, std::uint32_t row) const {
    if (column >= width || row >= height)
        throw std::out_of_range("pixel (" + std::to_string(column) + ", " + std::to_string(row) +
                                ") outside the decoded image");
    std::size_t const i = (std::size_t{row} * width + column) * 3;
    return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
}

DecodedPng read_png_file(std::filesystem::path const& path) {
    DecodedPng png;
    std::ifstream in(path, std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad())
        png.error = "cannot read the file";
    else if (png.error = list_chunks(bytes, png.chunk_types); png.error.empty())
        png.error = decode(bytes, png);
    if (!png.ok()) ADD_FAILURE() << path << ": " << png.error;
    return png;
}

std::string format_problem(DecodedPng const& png, std::uint32_t width, std::uint32_t height) {
    std::ostringstream text;
    if (png.width != width || png.height != height) text << "size " << png.width << " x " << png.height << "; ";
    if (png.bit_depth != 8 || png.colour_type != 2 || png.interlace != 0)
        text << "bit depth " << +png.bit_depth << ", colour type " << +png.colour_type << ", interlace "
             << +png.interlace << "; ";
    auto const& chunks = png.chunk_types;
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
    if (png.width != canvas.width() || png.height != canvas.height())
        return "size " + std::to_string(png.width) + " x " + std::to_string(png.height) + ", canvas " +
               std::to_string(canvas.width()) + " x " + std::to_string(canvas.height());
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
