#pragma once
// A rendered glyph's rows on the canvas: cut to the rows and columns it holds, and blended by their
// weights. Internal to the text drawing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"
#include "picture/text/glyph_cache.h"
#include "picture/text/glyph_run.h"

namespace picture::glyphs {

// Calls row_part(covered, span, start) for each row of a glyph whose cell starts at cell_left, cell_top that
// meets the canvas: the span of its covered pixels cut to the canvas and to within, its first covered
// pixel, uncut, at column start.
template <class RowPart>
void rows_on_canvas(Canvas const& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                    RowPart&& row_part, PixelBox const& within = every_pixel) {
    PixelBox const cut = canvas.box().cut_to(within);
    // A glyph whose columns miss the cut is passed over whole, and one that meets it is walked from its
    // first row in the cut to its last: a label drawn within a small box of it meets few of its rows.
    if (cell_left + glyph.end_column <= cut.left || cell_left + glyph.first_column >= cut.right) return;
    auto covered_from = glyph.runs.begin();
    if (cut.top > cell_top)
        covered_from = std::lower_bound(glyph.runs.begin(), glyph.runs.end(), cut.top - cell_top,
                                        [](Coverage::Run const& run, std::int64_t row) { return run.row < row; });
    for (auto run = covered_from; run != glyph.runs.end(); ++run) {
        Coverage::Run const& covered = *run;
        std::int64_t const row = cell_top + covered.row;
        if (row >= cut.bottom) break;
        std::int64_t const start = cell_left + covered.column;
        std::int64_t const first = std::max<std::int64_t>(start, cut.left);
        std::int64_t const end = std::min<std::int64_t>(start + covered.length, cut.right);
        if (first < end)
            row_part(covered, Span{row, first, end}, start);
    }
}

// Moves bytes toward the target by their weights; >> on a negative int floors since C++20, so the step
// is rounded down in both directions.
inline void blend_bytes(std::uint8_t* __restrict pixels, std::int16_t const* __restrict target,
                        std::int16_t const* __restrict weights, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<std::uint8_t>(pixels[i] + (((target[i] - pixels[i]) * weights[i]) >> 8));
}

// The run of one row of a glyph over the span, its first covered pixel on that row at column start. Its
// bytes go on to the end of a whole block as long as they stay left of whole_blocks_to: past the span lie
// only the row's zeros, or pixels the caller lets it change.
inline GlyphRun glyph_run(Coverage const& glyph, Coverage::Run const& covered, Span const& span, std::int64_t start,
                          std::int64_t whole_blocks_to) {
    constexpr std::size_t block = blend_block_bytes;
    std::int16_t const* const weights =
        glyph.weights.data() + covered.first_weight + static_cast<std::size_t>(span.first - start) * bytes_per_pixel;
    auto const bytes = static_cast<std::size_t>(span.end - span.first) * bytes_per_pixel;
    std::size_t const whole = (bytes + block - 1) / block * block;
    // In pixels' bytes from column 0, where the span starts: it lies on the canvas.
    bool const whole_blocks = static_cast<std::size_t>(span.first) * bytes_per_pixel + whole <=
                              static_cast<std::size_t>(whole_blocks_to) * bytes_per_pixel;
    return {span, static_cast<std::uint32_t>(whole_blocks ? whole : bytes), weights};
}

inline void blend_run(Canvas& canvas, GlyphRun const& run, std::vector<std::int16_t> const& colour) {
    blend_bytes(canvas.pixel(run.span.first, run.span.row), colour.data(), run.weights, run.bytes);
}

}  // namespace picture::glyphs
