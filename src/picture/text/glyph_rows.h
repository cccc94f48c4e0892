#pragma once
// A rendered glyph's rows on the canvas: cut to the rows and columns it holds, and blended by their
// weights. Internal to the text drawing.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/paint/canvas.h"
#include "picture/text/glyph_cache.h"

namespace picture::glyphs {

// Calls row_part(covered, row, start, first, end) for each row of a glyph whose cell starts at cell_left,
// cell_top that meets the canvas: its covered pixels [first, end) cut to the canvas and to the rows
// [first_row, end_row) and columns [first_column, end_column) given, the first covered pixel at start.
template <class RowPart>
void rows_on_canvas(Canvas const& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                    RowPart&& row_part, std::int64_t first_row = INT64_MIN, std::int64_t end_row = INT64_MAX,
                    std::int64_t first_column = 0, std::int64_t end_column = INT64_MAX) {
    first_row = std::max<std::int64_t>(first_row, canvas.first_row());
    end_row = std::min<std::int64_t>(end_row, canvas.end_row());
    first_column = std::max<std::int64_t>(first_column, 0);
    end_column = std::min<std::int64_t>(end_column, canvas.width());
    for (Coverage::Row const& covered : glyph.rows) {
        std::int64_t const row = cell_top + covered.row;
        if (row < first_row || row >= end_row) continue;
        std::int64_t const start = cell_left + covered.column;
        std::int64_t const first = std::max<std::int64_t>(start, first_column);
        std::int64_t const end = std::min<std::int64_t>(start + covered.length, end_column);
        if (first < end) row_part(covered, row, start, first, end);
    }
}

// Moves bytes toward the target by their weights; >> on a negative int floors since C++20, so the step
// is rounded down in both directions.
inline void blend_bytes(std::uint8_t* __restrict pixels, std::int16_t const* __restrict target,
                        std::int16_t const* __restrict weights, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<std::uint8_t>(pixels[i] + (((target[i] - pixels[i]) * weights[i]) >> 8));
}

// The weights of the pixels [first, end) of one row of a glyph whose first covered pixel on that row is at
// start, and how many bytes to blend by them. That goes on to the end of a whole block as long as it stays
// left of whole_blocks_to: past end lie only the row's zeros, or pixels the caller lets it change.
struct RowRun {
    std::int16_t const* weights = nullptr;
    std::size_t bytes = 0;
};
inline RowRun row_run(Coverage const& glyph, Coverage::Row const& covered, std::int64_t start, std::int64_t first,
                      std::int64_t end, std::int64_t whole_blocks_to) {
    constexpr std::size_t block = blend_block_bytes;
    std::int16_t const* const weights =
        glyph.weights.data() + covered.first_weight + static_cast<std::size_t>(first - start) * 3;
    auto const bytes = static_cast<std::size_t>(end - first) * 3;
    std::size_t const whole = (bytes + block - 1) / block * block;
    bool const whole_blocks = first * 3 + static_cast<std::int64_t>(whole) <= whole_blocks_to * 3;
    return {weights, whole_blocks ? whole : bytes};
}

// Blends the pixels [first, end) of one glyph row, as row_run gives them.
inline void blend_row(Canvas& canvas, Coverage const& glyph, Coverage::Row const& covered, std::int64_t row,
                      std::int64_t start, std::int64_t first, std::int64_t end, std::int64_t whole_blocks_to,
                      std::vector<std::int16_t> const& colour) {
    RowRun const run = row_run(glyph, covered, start, first, end, whole_blocks_to);
    blend_bytes(canvas.pixel(static_cast<int>(first), static_cast<int>(row)), colour.data(), run.weights, run.bytes);
}

}  // namespace picture::glyphs
