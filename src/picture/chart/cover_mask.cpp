#include "picture/chart/cover_mask.h"

#include <algorithm>
#include <bit>

namespace picture {

CoverMask::CoverMask(PixelBox const& box, std::span<std::uint16_t> last_covers)
    : m_box(box),
      m_columns(static_cast<std::size_t>(std::max<std::int64_t>(box.right, 0))),
      m_words_per_row(m_columns / 64 + 1),
      m_words(static_cast<std::size_t>(std::max<std::int64_t>(box.height(), 0)) * m_words_per_row, 0),
      m_last_cover(last_covers) {
    VERIFY(box.left >= 0);
    VERIFY(last_covers.empty() || last_covers.size() >= last_cover_entries(box));
}

std::size_t CoverMask::last_cover_entries(PixelBox const& box) {
    return static_cast<std::size_t>(std::max<std::int64_t>(box.right, 0)) *
           static_cast<std::size_t>(std::max<std::int64_t>(box.height(), 0));
}

PixelBox CoverMask::uncovered(PixelBox const& box) const {
    if (box.empty()) return {};
    VERIFY(box.cut_to(m_box) == box);
    // Column by column of words, the bits not covered of every row are joined: the box's left and right
    // come from the joined bits, its top and bottom from the first and last rows that add any.
    std::size_t const first_word = static_cast<std::size_t>(box.left / 64);
    std::size_t const last_word = static_cast<std::size_t>((box.right - 1) / 64);
    std::int64_t left = box.right, top = box.bottom, right = box.left, bottom = box.top;
    for (std::size_t word = first_word; word <= last_word; ++word) {
        std::uint64_t columns = ~std::uint64_t{0};  // the box's columns of this word
        if (word == first_word) columns &= ~std::uint64_t{0} << (box.left % 64);
        if (word == last_word) columns &= ~std::uint64_t{0} >> (63 - (box.right - 1) % 64);
        std::uint64_t joined = 0;
        for (std::int64_t row = box.top; row < box.bottom; ++row) {
            std::uint64_t const bits = columns & ~row_words(row)[word];
            if (bits == 0) continue;
            joined |= bits;
            top = std::min(top, row);
            bottom = std::max(bottom, row + 1);
        }
        if (joined == 0) continue;
        auto const base = static_cast<std::int64_t>(word * 64);
        left = std::min(left, base + std::countr_zero(joined));
        right = base + 64 - std::countl_zero(joined);
    }
    if (top >= bottom) return {};
    return {left, top, right, bottom};
}

}  // namespace picture
