// The index of a PNG's rows for the page (web/png-index.js), as functions that the WebAssembly exports.
// The page reads the file in slices, puts each into the input buffer here and feeds it, then asks for
// bands of rows, which come out as RGBA, ready for an ImageData. A call that fails returns 1 (or -1) and
// leaves its message for png_index_message; offsets in the file are doubles, exact to 2^53.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "png_index/png_index.h"
#include "png_index/row_reader.h"

namespace {

// One PNG opened by the page: the pass, then its index, and the band of rows being read.
struct WebPng {
    explicit WebPng(png_index::Spacing spacing) : indexer(spacing) {}
    png_index::PngIndexer indexer;
    std::optional<png_index::PngIndex> index;
    std::vector<std::uint8_t> input;  // where the page puts the file's next bytes
    std::unique_ptr<png_index::RowReader> reader;
    std::vector<std::uint8_t> rgba;   // the band's rows, four bytes a pixel
    std::uint32_t first = 0;
    std::string message;  // why the last call failed

    int fail(common::Error const& error) {
        message = error.message;
        return 1;
    }
};

constexpr std::uint8_t opaque = 255;

}  // namespace

extern "C" {

// A PNG to be read in slices of at most input_bytes, with restart points spacing_bytes of rows apart
// (0: the spacing chosen, png_index::default_spacing; the bench tries others).
EMSCRIPTEN_KEEPALIVE WebPng* png_index_open(std::uint32_t input_bytes, double spacing_bytes) {
    png_index::Spacing const spacing = spacing_bytes >= 1 ? png_index::Spacing{static_cast<std::uint64_t>(spacing_bytes)}
                                                          : png_index::default_spacing;
    auto* png = new WebPng(spacing);
    png->input.resize(input_bytes);
    return png;
}

EMSCRIPTEN_KEEPALIVE void png_index_close(WebPng* png) {
    delete png;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* png_index_input(WebPng* png) {
    return png->input.data();
}

EMSCRIPTEN_KEEPALIVE char const* png_index_message(WebPng* png) {
    return png->message.data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t png_index_message_length(WebPng* png) {
    return static_cast<std::uint32_t>(png->message.size());
}

// The file's next `bytes` bytes, which the page has put at png_index_input.
EMSCRIPTEN_KEEPALIVE int png_index_feed(WebPng* png, std::uint32_t bytes) {
    if (bytes > png->input.size()) return png->fail({"a slice larger than the input buffer"});
    common::Status const fed = png->indexer.feed(std::span<std::uint8_t const>{png->input}.first(bytes));
    return fed.ok() ? 0 : png->fail(fed.error());
}

// After the file's last byte.
EMSCRIPTEN_KEEPALIVE int png_index_finish(WebPng* png) {
    common::Result<png_index::PngIndex> index = png->indexer.finish();
    if (!index.ok()) return png->fail(index.error());
    png->index.emplace(std::move(index).value());
    return 0;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t png_index_width(WebPng* png) {
    return png->index ? png->index->header.width : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t png_index_height(WebPng* png) {
    return png->index ? png->index->header.height : 0;
}

EMSCRIPTEN_KEEPALIVE double png_index_points(WebPng* png) {
    return png->index ? static_cast<double>(png->index->points.size()) : 0;
}

// The row that restart point i starts at.
EMSCRIPTEN_KEEPALIVE std::uint32_t png_index_point_row(WebPng* png, std::uint32_t i) {
    return png->index && i < png->index->points.size() ? png->index->points[i].row : 0;
}

EMSCRIPTEN_KEEPALIVE double png_index_memory(WebPng* png) {
    return png->index ? static_cast<double>(png->index->memory_bytes()) : 0;
}

// Starts a read of rows [first, end): the page then feeds the file from png_index_read_from on.
EMSCRIPTEN_KEEPALIVE int png_index_rows(WebPng* png, std::uint32_t first, std::uint32_t end) {
    png->reader.reset();
    if (!png->index) return png->fail({"the file has not been read whole yet"});
    std::uint32_t const width = png->index->header.width;
    png->rgba.assign(std::size_t{end > first ? end - first : 0} * width * 4, opaque);
    png->first = first;
    auto reader = png_index::RowReader::start(*png->index, first, end, [png, width](std::uint32_t row, std::span<std::uint8_t const> rgb) {
        std::uint8_t* out = png->rgba.data() + std::size_t{row - png->first} * width * 4;
        for (std::size_t i = 0; i < rgb.size(); i += 3, out += 4) {
            out[0] = rgb[i];
            out[1] = rgb[i + 1];
            out[2] = rgb[i + 2];
        }
    });
    if (!reader.ok()) return png->fail(reader.error());
    png->reader = std::move(reader).value();
    return 0;
}

EMSCRIPTEN_KEEPALIVE double png_index_read_from(WebPng* png) {
    return png->reader ? static_cast<double>(png->reader->read_from()) : 0;
}

EMSCRIPTEN_KEEPALIVE double png_index_read_to(WebPng* png) {
    return png->reader ? static_cast<double>(png->reader->read_to()) : 0;
}

// The next `bytes` bytes of the file, at png_index_input: 1 once every row is there, 0 while more are
// wanted, -1 on a failure.
EMSCRIPTEN_KEEPALIVE int png_index_rows_feed(WebPng* png, std::uint32_t bytes) {
    if (!png->reader) return -png->fail({"no rows are being read"});
    if (bytes > png->input.size()) return -png->fail({"a slice larger than the input buffer"});
    common::Status const fed = png->reader->feed(std::span<std::uint8_t const>{png->input}.first(bytes));
    if (!fed.ok()) return -png->fail(fed.error());
    return png->reader->done() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int png_index_rows_done(WebPng* png) {
    return png->reader && png->reader->done() ? 1 : 0;
}

// The rows read, as RGBA, width x 4 bytes a row.
EMSCRIPTEN_KEEPALIVE std::uint8_t* png_index_pixels(WebPng* png) {
    return png->rgba.data();
}

}  // extern "C"
