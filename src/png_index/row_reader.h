#pragma once
// Rows [first, end) of an indexed PNG, decoded from the last restart point at or before the first:
// the caller reads the file from read_from() on, up to read_to() (or on, until done()), and feeds it.
// Only that stretch of the file is read, and only the rows from the point on are inflated.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "common/result.h"
#include "png_index/inflater.h"
#include "png_index/png_index.h"
#include "png_index/row_buffer.h"

namespace png_index {

// Takes each row asked for, top to bottom, as width x 3 bytes of red, green and blue, valid only during
// the call.
using RowSink = std::function<void(std::uint32_t row, std::span<std::uint8_t const> rgb)>;

class RowReader {
public:
    // Fails unless first < end <= the picture's height. The index is not kept.
    static common::Result<std::unique_ptr<RowReader>> start(PngIndex const& index, std::uint32_t first, std::uint32_t end,
                                                            RowSink sink);
    RowReader(RowReader const&) = delete;
    RowReader& operator=(RowReader const&) = delete;

    std::uint64_t read_from() const { return m_read_from; }  // the first byte of the file to feed
    std::uint64_t read_to() const { return m_read_to; }      // the bytes before it hold every row asked for

    // Takes the file's next bytes, from read_from() on, in pieces of any size; bytes past the last row
    // are left. A failure means the file is not the one indexed.
    common::Status feed(std::span<std::uint8_t const> bytes);
    bool done() const { return m_rows.next_row() >= m_end; }

private:
    RowReader(PngIndex const& index, RestartPoint const& point, std::uint32_t first, std::uint32_t end, RowSink sink);
    common::Status inflate(std::span<std::uint8_t const> data);
    common::Status fail(common::Error error);

    PngHeader m_header;
    std::uint32_t m_first;
    std::uint32_t m_end;
    RowSink m_sink;
    Inflater m_inflater;
    RowBuffer m_rows;
    std::uint64_t m_read_from;
    std::uint64_t m_read_to;
    // Where in the file's chunks the bytes fed so far have got: the IDAT data left, then a CRC and
    // the next chunk's head.
    std::uint32_t m_data_left;
    std::uint8_t m_between[12] = {};
    std::size_t m_between_bytes = 0;
    common::Status m_status = common::success();  // the first failure, kept
};

}  // namespace png_index
