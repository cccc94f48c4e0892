#pragma once
// The chart pixels that the items already walked, from the last drawn back, cover: a bit a pixel, and
// where asked, which item covers each one last. Internal to the cover plan.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/verify.h"
#include "picture/paint/geometry.h"

namespace picture {

class CoverMask {
public:
    // The pixels of box, whose left edge is at column 0 or right of it; every span and pixel asked of it
    // must lie in box. Given last_covers, room for an entry per pixel of the columns from 0 (at least
    // last_cover_entries), it also notes there for each pixel the time of the item that covered it first
    // in the walk, which is the last drawn over it, for as many items as 16 bits can tell apart. It needs
    // no filling: an entry is read only once the mask covers its pixel, and written before that.
    CoverMask(PixelBox const& box, std::span<std::uint16_t> last_covers);
    static std::size_t last_cover_entries(PixelBox const& box);

    // Inline, with the masks of one word: they are asked for every row of every item.
    bool covers(Span const& span) const {
        verify_within(span);
        std::uint64_t const* const row = row_words(span.row);
        for (std::int64_t base = span.first / 64 * 64; base < span.end; base += 64) {
            std::uint64_t const bits = bits_of(span, base);
            if ((row[base / 64] & bits) != bits) return false;
        }
        return true;
    }
    // The smallest box that holds every pixel of the box that is not covered: empty when it is covered
    // whole. The bits of its columns are worked out once, for all of its rows.
    PixelBox uncovered(PixelBox const& box) const;
    // Covers the span for the item drawn at time; whether any of its pixels was not covered yet.
    bool add(Span const& span, std::uint64_t time) {
        verify_within(span);
        bool any = false;
        std::uint64_t* const row = row_words(span.row);
        for (std::int64_t base = span.first / 64 * 64; base < span.end; base += 64) {
            std::uint64_t& word = row[base / 64];
            std::uint64_t fresh = bits_of(span, base) & ~word;
            if (fresh == 0) continue;
            word |= fresh;
            any = true;
            if (!m_last_cover.empty()) note_last_cover(span.row, base, fresh, time);
        }
        return any;
    }

    // The time of the item drawn last over the pixel; nothing when none is, and also when 16 bits could
    // not tell that item apart. Inline: it is asked for every pixel of the labels drawn again and again.
    std::optional<std::uint64_t> last_cover(PixelPoint pixel) const {
        VERIFY(m_box.contains(pixel) && !m_last_cover.empty());
        auto const column = static_cast<std::size_t>(pixel.column);
        if ((row_words(pixel.row)[column / 64] >> (column % 64) & 1) == 0) return std::nullopt;  // never written
        std::uint16_t const entry = m_last_cover[row_index(pixel.row) * m_columns + column];
        if (entry == unknown) return std::nullopt;
        return m_times[entry - 1];
    }

private:
    static constexpr std::uint16_t unknown = UINT16_MAX;

    // The bits of the span's columns within the word of columns [base, base + 64).
    static std::uint64_t bits_of(Span const& span, std::int64_t base) {
        std::int64_t const low = std::max(span.first, base) - base;
        std::int64_t const high = std::min(span.end, base + 64) - base;
        std::uint64_t const below_high = high == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << high) - 1;
        return below_high & ~((std::uint64_t{1} << low) - 1);
    }
    // The spans asked of a mask lie in its box: a mask of some rows, words a row and rasters of entries
    // holds no more. Checked where the checks are on; the cover plan asks only of a box that holds every
    // pixel of the chart's items.
    void verify_within(Span const& span) const {
        VERIFY(span.row >= m_box.top && span.row < m_box.bottom && span.first >= m_box.left && span.end <= m_box.right);
    }
    std::size_t row_index(std::int64_t row) const { return static_cast<std::size_t>(row - m_box.top); }
    std::uint64_t* row_words(std::int64_t row) { return m_words.data() + row_index(row) * m_words_per_row; }
    std::uint64_t const* row_words(std::int64_t row) const { return m_words.data() + row_index(row) * m_words_per_row; }
    // Written only where a pixel is first covered, run by run: most spans cover whole stretches anew.
    void note_last_cover(std::int64_t row, std::int64_t base, std::uint64_t fresh, std::uint64_t time) {
        if ((m_times.empty() || m_times.back() != time) && m_times.size() + 1 < unknown) m_times.push_back(time);
        std::uint16_t const entry = m_times.back() == time ? static_cast<std::uint16_t>(m_times.size()) : unknown;
        std::uint16_t* const pixels = m_last_cover.data() + row_index(row) * m_columns;
        while (fresh != 0) {
            int const low = std::countr_zero(fresh);
            int const length = std::countr_one(fresh >> low);
            std::fill_n(pixels + base + low, length, entry);
            fresh &= length == 64 ? 0 : ~(((std::uint64_t{1} << length) - 1) << low);
        }
    }

    PixelBox m_box;
    std::size_t m_columns;  // from column 0
    std::size_t m_words_per_row;
    std::vector<std::uint64_t> m_words;
    // By pixel: its item's entry in m_times, from 1, or unknown past 16 bits; written where a pixel is
    // first covered, and read only where the mask says it is.
    std::span<std::uint16_t> m_last_cover;
    std::vector<std::uint64_t> m_times;  // of each item that covered pixels anew, in the order they came
};

}  // namespace picture
