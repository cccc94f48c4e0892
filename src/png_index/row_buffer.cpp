#include "png_index/row_buffer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/verify.h"
#include "png_index/unfilter.h"

namespace png_index {
namespace {

// About a megabyte of rows at a time: ISA-L copies 32 KiB of history after every call, which costs
// little next to a megabyte (bench/README.md).
constexpr std::size_t buffer_bytes = std::size_t{1} << 20;

}  // namespace

RowBuffer::RowBuffer(PngHeader const& header, std::uint32_t first_row, std::vector<std::uint8_t>&& above)
    : m_row_bytes(static_cast<std::size_t>(header.row_bytes())),
      m_buffer(std::max<std::size_t>(1, buffer_bytes / m_row_bytes) * m_row_bytes),
      m_above(std::move(above)), m_above_known(first_row == 0 || !m_above.empty()), m_next_row(first_row) {
    m_above.resize(m_row_bytes - 1);  // zeros above the first row, and where nothing reads them
}

std::span<std::uint8_t> RowBuffer::space(std::uint64_t limit) {
    if (m_rebuilt == m_buffer.size()) {
        // The buffer is all rebuilt rows: the last is the one above the next row.
        std::copy(m_buffer.end() - static_cast<std::ptrdiff_t>(m_row_bytes - 1), m_buffer.end(), m_above.begin());
        m_above_known = true;
        m_written = m_rebuilt = 0;
    }
    std::size_t const room = m_buffer.size() - m_written;
    return std::span<std::uint8_t>{m_buffer}.subspan(m_written, static_cast<std::size_t>(std::min<std::uint64_t>(room, limit)));
}

std::span<std::uint8_t const> RowBuffer::last_row() const {
    if (m_rebuilt == 0) return m_above;
    return std::span<std::uint8_t const>{m_buffer}.subspan(m_rebuilt - m_row_bytes + 1, m_row_bytes - 1);
}

common::Result<RebuiltRow> RowBuffer::rebuild() {
    std::span<std::uint8_t> const row = std::span<std::uint8_t>{m_buffer}.subspan(m_rebuilt, m_row_bytes);
    std::uint32_t const index = m_next_row;
    std::uint8_t const filter_type = row[0];
    if (filter_type >= filter_types)
        return common::Error{"row " + std::to_string(index) + " has filter type " + std::to_string(filter_type) +
                             ", which PNG does not have"};
    bool const first_in_buffer = m_rebuilt == 0;
    if (first_in_buffer && !m_above_known && reads_row_above(filter_type))
        return common::Error{"row " + std::to_string(index) + " now reads the row above it, which it did not when the "
                             "file was opened: the file has changed"};
    std::span<std::uint8_t const> const above = first_in_buffer ? std::span<std::uint8_t const>{m_above} : last_row();
    unfilter_row(filter_type, row.subspan(1), above);
    m_rebuilt += m_row_bytes;
    ++m_next_row;
    return RebuiltRow{index, filter_type, row.subspan(1)};
}

}  // namespace png_index
