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
    m_last_cover.reset(new std::uint16_t[m_words.size() / m_words_per_row * m_columns]);
}

}  // namespace picture
