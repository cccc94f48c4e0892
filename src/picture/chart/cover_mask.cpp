#include "picture/chart/cover_mask.h"

#include <algorithm>
#include <bit>
#include <new>

namespace picture {

CoverMask::CoverMask(PixelBox const& box, bool last_covers)
    : m_box(box),
      m_columns(static_cast<std::size_t>(std::max<std::int64_t>(box.right, 0))),
      m_words_per_row(m_columns / 64 + 1),
      m_words(static_cast<std::size_t>(std::max<std::int64_t>(box.height(), 0)) * m_words_per_row, 0) {
    if (!last_covers) return;
    std::size_t const pixels = m_words.size() / m_words_per_row * m_columns;
    m_last_cover = common::allocate_pages(pixels * sizeof(std::uint16_t), common::Fill::none);
    if (!m_last_cover) throw std::bad_alloc();
}

}  // namespace picture
