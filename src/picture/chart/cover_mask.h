#pragma once
// The chart pixels that the items already walked, from the last drawn back, cover: a bit a pixel, and
// where asked, which item covers each one last. Internal to the cover plan.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/pages.h"
#include "picture/paint/shapes.h"

namespace picture {

class CoverMask {
public:
    // With last_covers, it also notes for each pixel the place of the item that covered it first in the
    // walk, which is the last drawn over it.
    CoverMask(Clip clip, bool last_covers);

    // Inline, with the masks of one word: they are asked for every row of every item.
    bool covers(Span const& span) const {
        std::uint64_t const* const row = m_words.data() + row_index(span.row) * m_words_per_row;
        for (std::int64_t base = span.first / 64 * 64; base <= span.last; base += 64) {
            std::uint64_t const bits = bits_of(span, base);
            if ((row[base / 64] & bits) != bits) return false;
        }
        return true;
    }
    // The first and last pixels of the span that are not covered; false when it is covered whole.
    bool uncovered(Span const& span, std::int64_t& first, std::int64_t& last) const {
        std::uint64_t const* const row = m_words.data() + row_index(span.row) * m_words_per_row;
        first = -1;
        for (std::int64_t base = span.first / 64 * 64; base <= span.last; base += 64) {
            std::uint64_t const open = bits_of(span, base) & ~row[base / 64];
            if (open == 0) continue;
            if (first < 0) first = base + std::countr_zero(open);
            last = base + 63 - std::countl_zero(open);
        }
        return first >= 0;
    }
    // Covers the span for the item at place (counted from the last drawn back); whether any of its
    // pixels was not covered yet.
    bool add(Span const& span, std::uint64_t place) {
        bool any = false;
        std::uint64_t* const row = m_words.data() + row_index(span.row) * m_words_per_row;
        for (std::int64_t base = span.first / 64 * 64; base <= span.last; base += 64) {
            std::uint64_t& word = row[base / 64];
            std::uint64_t fresh = bits_of(span, base) & ~word;
            if (fresh == 0) continue;
            word |= fresh;
            any = true;
            if (!m_last_cover) continue;
            if ((m_places.empty() || m_places.back() != place) && m_places.size() + 1 < unknown) m_places.push_back(place);
            std::uint16_t const entry = m_places.back() == place ? static_cast<std::uint16_t>(m_places.size()) : unknown;
            auto* const pixels = reinterpret_cast<std::uint16_t*>(m_last_cover.get()) + row_index(span.row) * m_columns;
            while (fresh != 0) {  // run by run: most spans cover whole stretches anew
                int const low = std::countr_zero(fresh);
                int const length = std::countr_one(fresh >> low);
                std::fill_n(pixels + base + low, length, entry);
                fresh &= length == 64 ? 0 : ~(((std::uint64_t{1} << length) - 1) << low);
            }
        }
        return any;
    }

    // The place, from the last drawn back, of the item drawn last over the pixel; false when none is
    // known, which is also the answer past what 16 bits count.
    bool last_cover(std::int64_t row, std::int64_t column, std::uint64_t& place) const;

private:
    static constexpr std::uint16_t unknown = UINT16_MAX;

    // The bits of the span's columns within the word of columns [base, base + 64).
    static std::uint64_t bits_of(Span const& span, std::int64_t base) {
        std::int64_t const low = std::max(span.first, base) - base;
        std::int64_t const high = std::min(span.last, base + 63) - base;
        std::uint64_t const up_to_high = high == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1;
        return up_to_high & ~((std::uint64_t{1} << low) - 1);
    }
    std::size_t row_index(std::int64_t row) const { return static_cast<std::size_t>(row - m_clip.first_row); }

    Clip m_clip;
    std::size_t m_columns;
    std::size_t m_words_per_row;
    std::vector<std::uint64_t> m_words;
    // By pixel: its item's entry in m_places, from 1; 0 for none yet, unknown past 16 bits.
    common::PageBuffer m_last_cover;
    std::vector<std::uint64_t> m_places;  // of each item that covered pixels anew
};

}  // namespace picture
