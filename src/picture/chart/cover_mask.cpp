#include "picture/chart/cover_mask.h"

#include <algorithm>
#include <bit>
#include <new>

namespace picture {

CoverMask::CoverMask(Clip clip, bool last_covers)
    : m_clip(clip),
      m_columns(static_cast<std::size_t>(clip.last_column) + 1),
      m_words_per_row(m_columns / 64 + 1),
      m_words(row_index(clip.end_row) * m_words_per_row, 0) {
    if (!last_covers) return;
    m_last_cover = common::allocate_pages(row_index(clip.end_row) * m_columns * sizeof(std::uint16_t));
    if (!m_last_cover) throw std::bad_alloc();
}

bool CoverMask::last_cover(std::int64_t row, std::int64_t column, std::uint64_t& place) const {
    auto const* const pixels = reinterpret_cast<std::uint16_t const*>(m_last_cover.get());
    std::uint16_t const entry = pixels[row_index(row) * m_columns + static_cast<std::size_t>(column)];
    if (entry == 0 || entry == unknown) return false;
    place = m_places[entry - 1];
    return true;
}

}  // namespace picture
