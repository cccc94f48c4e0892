#include "picture/chart/cover_mask.h"

#include <algorithm>
#include <bit>
#include <new>

namespace picture {

CoverMask::CoverMask(PixelBox const& box, bool last_covers)
    : m_box(box),
      m_columns(static_cast<std::size_t>(std::max(box.right, 0))),
      m_words_per_row(m_columns / 64 + 1),
      m_words(static_cast<std::size_t>(std::max(box.bottom - box.top, 0)) * m_words_per_row, 0) {
    if (!last_covers) return;
    m_last_cover.reset(new std::uint16_t[m_words.size() / m_words_per_row * m_columns]);
}

std::optional<std::uint64_t> CoverMask::last_cover(PixelPoint pixel) const {
    Span const one{pixel.row, pixel.column, pixel.column + 1};
    if (!covers(one)) return std::nullopt;  // its entry was never written
    std::uint16_t const entry = m_last_cover[row_index(pixel.row) * m_columns + static_cast<std::size_t>(pixel.column)];
    if (entry == unknown) return std::nullopt;
    return m_times[entry - 1];
}

}  // namespace picture
