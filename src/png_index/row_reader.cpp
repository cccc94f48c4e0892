/*
 * Turns a stretch of an indexed PNG file back into pixel rows. start() picks the restart point,
 * resumes the inflater and row buffer from the state saved there and works out where reading can
 * end. feed() then walks the chunks, passing IDAT data to inflate() and gathering the bytes
 * between chunks itself. inflate() drives the inflater into the row buffer, whose next row decides
 * done(). A failure is kept in m_status and stops later feeding.
 */
#include "png_index/row_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace png_index {
namespace {

// Between two IDAT chunks' data: the CRC of the one, then the length and type of the next.
constexpr std::size_t between_bytes = 12;

std::uint32_t read_be32(std::uint8_t const* p) {
    // Each byte is widened before its shift: a plain uint8_t would become an int, and 0x80 or more
    // shifted by 24 would reach the sign bit. Bytes 00 01 00 02 give 65538.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

common::Error changed(std::string const& what) {
    return common::Error{"the file has changed since it was opened: " + what};
}

}  // namespace

common::Result<std::unique_ptr<RowReader>> RowReader::start(PngIndex const& index, std::uint32_t first, std::uint32_t end,
                                                            RowSink sink) {
    if (first >= end || end > index.header.height || index.points.empty())
        return common::Error{"rows " + std::to_string(first) + " to " + std::to_string(end) + " are not rows [first, end) of a picture of " +
                             std::to_string(index.header.height) + " rows"};
    // The first point whose row is greater than first, then one step back: with points at rows 0,
    // 100 and 200, first = 100 gives the point at 100 and first = 99 the one at 0. The step back
    // needs a point at or before first.
    auto const after = std::upper_bound(index.points.begin(), index.points.end(), first,
                                        [](std::uint32_t row, RestartPoint const& point) { return row < point.row; });
    RestartPoint const& point = *(after - 1);
    auto reader = std::unique_ptr<RowReader>(new RowReader(index, point, first, end, std::move(sink)));
    // The stream's state at the first point past the rows came from the bytes before it.
    auto const past = std::lower_bound(index.points.begin(), index.points.end(), end,
                                       [](RestartPoint const& p, std::uint32_t row) { return p.row < row; });
    reader->m_read_to = past == index.points.end() ? index.data_end : past->file_offset;
    // What ISA-L decoded ahead before the point comes out before any input.
    if (common::Status inflated = reader->inflate({}); !inflated.ok()) return reader->fail(inflated.error()).error();
    return reader;
}

RowReader::RowReader(PngIndex const& index, RestartPoint const& point, std::uint32_t first, std::uint32_t end, RowSink sink)
    : m_header(index.header), m_first(first), m_end(end), m_sink(std::move(sink)), m_inflater(point.inflate),
      m_rows(index.header, point.row, std::vector<std::uint8_t>(point.row_above)), m_read_from(point.file_offset), m_read_to(point.file_offset),
      m_data_left(point.chunk_left) {}

common::Status RowReader::fail(common::Error error) {
    m_status = std::move(error);
    return m_status;
}

common::Status RowReader::feed(std::span<std::uint8_t const> bytes) {
    while (m_status.ok() && !done() && !bytes.empty()) {
        if (m_data_left != 0) {
            std::size_t const n = std::min<std::size_t>(bytes.size(), m_data_left);
            if (common::Status inflated = inflate(bytes.first(n)); !inflated.ok()) return fail(inflated.error());
            m_data_left -= static_cast<std::uint32_t>(n);
            bytes = bytes.subspan(n);
            continue;
        }
        // The 12 bytes may be split over several calls, so they collect in m_between: after a
        // piece that held 5 of them, the next gives at most 7.
        std::size_t const n = std::min(bytes.size(), between_bytes - m_between_bytes);
        std::copy_n(bytes.begin(), n, m_between + m_between_bytes);
        m_between_bytes += n;
        bytes = bytes.subspan(n);
        if (m_between_bytes < between_bytes) continue;
        m_between_bytes = 0;
        if (std::memcmp(m_between + 8, "IDAT", 4) != 0) {
            // ISA-L may hold the last rows already, read ahead before the point.
            if (common::Status inflated = inflate({}); !inflated.ok()) return fail(inflated.error());
            if (!done()) return fail(changed("its image data ends before the rows asked for"));
            break;
        }
        // A length of 0 sends the next pass back to gathering 12 bytes, beginning with the empty
        // chunk's CRC.
        m_data_left = read_be32(m_between + 4);
    }
    return m_status;
}

common::Status RowReader::inflate(std::span<std::uint8_t const> data) {
    std::uint64_t const row_bytes = m_header.row_bytes();
    while (!done()) {
        std::span<std::uint8_t> const out = m_rows.space((std::uint64_t{m_end} - m_rows.next_row()) * row_bytes);
        common::Result<InflateStep> const step = m_inflater.inflate(data, out);
        if (!step.ok()) return changed(step.error().message);
        data = data.subspan(step.value().taken);
        common::Status const rows = m_rows.wrote(step.value().given, [this](RebuiltRow const& row) {
            // Rows from the point up to m_first are rebuilt because later rows may be filtered
            // against them, but they are not passed on.
            if (row.row >= m_first) m_sink(row.row, row.rgb);
        });
        if (!rows.ok()) return changed(rows.error().message);
        if (m_inflater.ended() && !done()) return changed("its image data ends before the rows asked for");
        // A filled output may mean the inflater has more to give, so the loop goes round again
        // even when no input is left.
        if (data.empty() && step.value().given < out.size()) return common::success();
    }
    return common::success();
}

}  // namespace png_index
