#pragma once
// Whole rows out of the inflater: a buffer that the inflater writes into, in which each row is rebuilt
// in place (its filter undone) as soon as it is whole, and handed on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "png_index/png_chunks.h"

namespace png_index {

// Each row rebuilt: its index, its filter type and its pixels, valid only during the call.
struct RebuiltRow {
    std::uint32_t row;
    std::uint8_t filter_type;
    std::span<std::uint8_t const> rgb;
};

class RowBuffer {
public:
    // Rows from first_row on. `above` is row first_row - 1 rebuilt; empty for the picture's first row,
    // and where the first row's filter does not read it.
    RowBuffer(PngHeader const& header, std::uint32_t first_row, std::vector<std::uint8_t>&& above);

    // Where the inflater writes next: at most `limit` bytes, and none past the buffer's last whole row.
    std::span<std::uint8_t> space(std::uint64_t limit);
    // The inflater wrote n bytes at space(): rebuilds the rows now whole, handing each to take. Fails
    // on a filter type that PNG does not have, or a filter that reads a row above that is not there.
    template <class Take>
    common::Status wrote(std::size_t n, Take&& take);

    std::uint32_t next_row() const { return m_next_row; }  // the first row not yet whole
    // The row before next_row(), rebuilt (all zeros before the picture's first row).
    std::span<std::uint8_t const> last_row() const;

private:
    common::Result<RebuiltRow> rebuild();

    std::size_t m_row_bytes;  // with the filter type
    std::vector<std::uint8_t> m_buffer;  // whole rows, the filter type first in each
    std::size_t m_written = 0;  // bytes of m_buffer the inflater has written
    std::size_t m_rebuilt = 0;  // bytes of m_buffer rebuilt: whole rows
    std::vector<std::uint8_t> m_above;  // the row above m_buffer's first, rebuilt, without its filter type
    bool m_above_known;
    std::uint32_t m_next_row;
};

template <class Take>
common::Status RowBuffer::wrote(std::size_t n, Take&& take) {
    m_written += n;
    while (m_written - m_rebuilt >= m_row_bytes) {
        common::Result<RebuiltRow> row = rebuild();
        if (!row.ok()) return row.error();
        take(row.value());
    }
    return common::success();
}

}  // namespace png_index
