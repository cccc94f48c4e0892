#include "png_index/png_index.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/verify.h"
#include "png_index/row_buffer.h"
#include "png_index/unfilter.h"

namespace png_index {

std::size_t PngIndex::memory_bytes() const {
    std::size_t bytes = sizeof *this + points.capacity() * sizeof(RestartPoint);
    for (RestartPoint const& point : points) bytes += point.inflate.bytes.capacity() + point.row_above.capacity();
    return bytes;
}

namespace {

// What one call of the inflater did: the input it took, and whether it filled the room it was given,
// in which case ISA-L may hold more output for the next call.
struct Progress {
    std::size_t taken = 0;
    bool output_full = false;
};

std::string bytes_text(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string rows_held(std::uint32_t rows, std::uint32_t height) {
    return "it holds " + std::to_string(rows) + " of the " + std::to_string(height) + " rows that the header gives";
}

}  // namespace

// What the pass holds: the chunk walker, and from the header on the stream and its rows.
struct PngIndexer::Pass {
    struct Image {
        Image(PngHeader const& header, std::uint32_t between)
            : rows(header, 0, {}), rows_between_points(between), want(header.height * header.row_bytes()) {}
        Inflater inflater;
        RowBuffer rows;
        std::uint32_t rows_between_points;
        std::uint32_t next_point_row = 0;
        std::uint64_t inflated = 0;  // bytes of rows written, filter types included
        std::uint64_t want;          // height x row bytes
    };

    Spacing spacing;
    ChunkWalker walker;
    common::Status status = common::success();  // the first failure, kept
    // A fault in the image data is told once its chunk's CRC has been checked, which would say
    // instead that the bytes were damaged.
    std::optional<common::Error> data_fault;
    std::optional<Image> image;
    std::uint64_t past_stream_end = 0;  // bytes of image data after the zlib stream's end, in this chunk
    PngIndex index;

    common::Status fail(common::Error error) {
        status = std::move(error);
        return status;
    }
    void start_image();
    common::Status inflate(std::span<std::uint8_t const> data, std::uint64_t data_offset);
    common::Result<Progress> inflate_to_point(std::span<std::uint8_t const> data);
    void take_point(std::uint64_t file_offset, std::uint32_t chunk_left);
};

void PngIndexer::Pass::start_image() {
    PngHeader const& header = walker.header();
    std::uint64_t const row_bytes = header.row_bytes();
    std::uint64_t const between = std::clamp<std::uint64_t>(spacing.inflated_bytes / row_bytes, 1, header.height);
    image.emplace(header, static_cast<std::uint32_t>(between));
    // The points grow with the rows that come, not with the height the header claims.
    index.header = header;
}

void PngIndexer::Pass::take_point(std::uint64_t file_offset, std::uint32_t chunk_left) {
    Image& im = *image;
    VERIFY(im.rows.next_row() == im.next_point_row && im.inflated == im.next_point_row * index.header.row_bytes());
    // The row above goes with the point until the row's filter type shows that it is not read.
    std::span<std::uint8_t const> const above = im.rows.last_row();
    index.points.push_back(RestartPoint{im.next_point_row, file_offset, chunk_left, im.inflater.snapshot(),
                                        im.next_point_row == 0 ? std::vector<std::uint8_t>{}
                                                               : std::vector<std::uint8_t>(above.begin(), above.end())});
    im.next_point_row += im.rows_between_points;
}

// Inflates up to the next restart point, or to the end of the rows: no call of the inflater passes
// one, so that its state can be saved there. Past the rows, it looks for more of them.
common::Result<Progress> PngIndexer::Pass::inflate_to_point(std::span<std::uint8_t const> data) {
    Image& im = *image;
    std::uint64_t const row_bytes = index.header.row_bytes();
    std::uint64_t const point_at = im.next_point_row < index.header.height ? im.next_point_row * row_bytes : im.want;
    bool const past_rows = im.inflated == im.want;
    std::uint8_t past_end[1];
    std::span<std::uint8_t> const out = past_rows ? std::span<std::uint8_t>{past_end} : im.rows.space(point_at - im.inflated);
    common::Result<InflateStep> const step = im.inflater.inflate(data, out);
    if (!step.ok()) return common::Error{"the image data cannot be inflated: " + step.error().message};
    InflateStep const did = step.value();
    if (past_rows) {
        if (did.given != 0) return common::Error{"the image data holds more than the " + std::to_string(index.header.height) +
                                                 " rows that the header gives"};
        return Progress{did.taken, false};
    }
    im.inflated += did.given;
    RestartPoint* const last = index.points.empty() ? nullptr : &index.points.back();
    common::Status const rows = im.rows.wrote(did.given, [last](RebuiltRow const& row) {
        if (last && row.row == last->row && !reads_row_above(row.filter_type)) last->row_above = {};
    });
    if (!rows.ok()) return rows.error();
    return Progress{did.taken, did.given != 0 && did.given == out.size()};
}

common::Status PngIndexer::Pass::inflate(std::span<std::uint8_t const> data, std::uint64_t data_offset) {
    Image& im = *image;
    std::size_t const given = data.size();
    index.data_end = data_offset + given;
    while (true) {
        if (im.inflater.ended()) {
            past_stream_end += data.size();  // told with their count once the chunk has ended
            return common::success();
        }
        if (im.inflater.header_read() && im.next_point_row < index.header.height &&
            im.inflated == im.next_point_row * index.header.row_bytes())
            take_point(data_offset + (given - data.size()), walker.image_data_left() + static_cast<std::uint32_t>(data.size()));
        common::Result<Progress> const step = inflate_to_point(data);
        if (!step.ok()) return step.error();
        data = data.subspan(step.value().taken);
        if (im.inflater.ended()) {
            if (im.inflated < im.want) return common::Error{"the image data ends early: " + rows_held(im.rows.next_row(), index.header.height)};
            past_stream_end += im.inflater.bytes_read_past_end();
        }
        // This input is done once it is all taken and nothing waits in ISA-L for room to go to.
        if (data.empty() && !step.value().output_full) return common::success();
    }
}

PngIndexer::PngIndexer(Spacing spacing) : m_pass(std::make_unique<Pass>()) {
    m_pass->spacing = spacing;
}

PngIndexer::~PngIndexer() = default;

common::Status PngIndexer::feed(std::span<std::uint8_t const> bytes) {
    Pass& p = *m_pass;
    while (p.status.ok() && !bytes.empty()) {
        common::Result<ChunkPiece> const got = p.walker.next(bytes);
        if (!got.ok()) return p.fail(got.error());
        ChunkPiece const& piece = got.value();
        bytes = bytes.subspan(piece.taken);
        switch (piece.kind) {
        case ChunkPiece::Kind::header: p.start_image(); break;
        case ChunkPiece::Kind::image_data:
            if (p.data_fault) break;
            if (common::Status inflated = p.inflate(piece.data, piece.data_offset); !inflated.ok())
                p.data_fault = common::Error{inflated.error().message + ", in " + p.walker.where()};
            break;
        case ChunkPiece::Kind::image_end:
            if (!p.data_fault && p.past_stream_end != 0)
                p.data_fault = common::Error{bytes_text(p.past_stream_end) + " of image data follow the end of its zlib stream, in " +
                                             p.walker.where()};
            if (p.data_fault) return p.fail(*p.data_fault);
            break;
        case ChunkPiece::Kind::file_end:
            if (!p.image->inflater.ended())
                return p.fail(common::Error{"the image data ends early: " + rows_held(p.image->rows.next_row(), p.index.header.height) +
                                            (p.image->inflated == p.image->want ? ", and its zlib stream does not end" : "")});
            break;
        case ChunkPiece::Kind::nothing: break;
        }
    }
    return p.status;
}

common::Result<PngIndex> PngIndexer::finish() {
    Pass& p = *m_pass;
    if (!p.status.ok()) return p.status.error();
    if (common::Status end = p.walker.end_of_file(); !end.ok()) return p.fail(end.error()).error();
    p.status = common::Error{"the index has been handed on"};
    return std::move(p.index);
}

std::uint64_t PngIndexer::bytes_fed() const {
    return m_pass->walker.offset();
}

PngHeader const* PngIndexer::header() const {
    return m_pass->image ? &m_pass->index.header : nullptr;
}

}  // namespace png_index
