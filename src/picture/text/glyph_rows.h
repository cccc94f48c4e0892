#pragma once
// A rendered glyph's rows on the canvas: cut to the rows and columns it holds, and blended by their
// weights. Internal to the text drawing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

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

// Moves a byte toward the target by its weight: by floor((target - byte) x weight / 256). Only the low
// eight bits of the sum are kept, and those depend only on the low sixteen of the product, so sixteen-bit
// lanes give them exactly (weights run from 0 to 256: the product fits 32 bits unsigned).
inline std::uint8_t blended(std::uint8_t pixel, std::int16_t target, std::int16_t weight) {
    auto const step = static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(target - pixel)) *
                                                 static_cast<std::uint32_t>(weight));
    return static_cast<std::uint8_t>(pixel + (step >> 8));
}

// Blends bytes by their weights, each as blended() does. Compilers turn the loop into vector code; for
// WebAssembly they do so only eight bytes at a time, so there a block of sixteen is blended at once by
// the same rule in sixteen-bit lanes, as the native builds' vector code does, and the loop takes the rest.
inline void blend_bytes(std::uint8_t* __restrict pixels, std::int16_t const* __restrict target,
                        std::int16_t const* __restrict weights, std::size_t count) {
    std::size_t i = 0;
#ifdef __wasm_simd128__
    static_assert(blend_block_bytes == 16, "a block is one vector of bytes");
    for (; i + 16 <= count; i += 16) {
        v128_t const bytes = wasm_v128_load(pixels + i);
        auto const steps = [&](v128_t pixel_lanes, std::size_t at) {
            v128_t const towards = wasm_i16x8_sub(wasm_v128_load(target + at), pixel_lanes);
            return wasm_u16x8_shr(wasm_i16x8_mul(towards, wasm_v128_load(weights + at)), 8);
        };
        v128_t const low = steps(wasm_u16x8_extend_low_u8x16(bytes), i);
        v128_t const high = steps(wasm_u16x8_extend_high_u8x16(bytes), i + 8);
        // Each step is below 256, so narrowing keeps it whole.
        wasm_v128_store(pixels + i, wasm_i8x16_add(bytes, wasm_u8x16_narrow_i16x8(low, high)));
    }
#endif
    for (; i < count; ++i) pixels[i] = blended(pixels[i], target[i], weights[i]);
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
