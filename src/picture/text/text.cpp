/*
 * Draws, records, and measures text by walking its characters with one pen in font units, so
 * kerning, advances and rendered glyphs come from the caches that Fonts keeps. The drawing,
 * recording and reach functions share glyphs_on_canvas and differ only in what they do with each
 * rendered glyph. Text can be blended straight away, or recorded as runs and blended later with
 * the same Fonts.
 */
#include "picture/text/text.h"

#include <algorithm>
#include <cmath>

#include "picture/text/glyph_cache.h"
#include "picture/text/glyph_rows.h"
#include "picture/text/glyph_walk.h"

namespace picture {

namespace {

using glyphs::Next;

// Edges are half-open: with a canvas starting at column 0, a 30-pixel cell at column -30 ends at 0
// and does not touch it.
bool cell_touches_canvas(Canvas const& canvas, std::int64_t cell_left, std::int64_t cell_top, int cell_size) {
    PixelBox const box = canvas.box();
    return cell_left + cell_size > box.left && cell_left < box.right && cell_top + cell_size > box.top &&
           cell_top < box.bottom;
}

// Calls visit(glyph, cell_left, cell_top) for each glyph of the text whose cell meets the canvas, rendered;
// fails where drawing the text fails.
template <class Visit>
common::Status glyphs_on_canvas(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style,
                                double size, PixelPoint top_left, Visit&& visit) {
    common::Result<glyphs::TextCells> const found = glyphs::text_cells(fonts, style, size, top_left);
    if (!found.ok()) return found.error();
    glyphs::TextCells const& cells = found.value();
    auto const glyph_at = [&](glyphs::Character current, std::int64_t pen, std::size_t) -> common::Result<Next> {
        // Computed from the whole pen, so rounding does not add up along the text. With left 10,
        // size 30 and 2048 units per em, a pen of 1000 gives 10 + 11.81, cut to column 21.
        std::int64_t const cell_left = cells.left_at(pen);
        // Skipped before rendering, yet the walk goes on: later glyphs may still reach the canvas,
        // and their pens need this one's advance.
        if (!cell_touches_canvas(canvas, cell_left, cells.top, cells.size)) return Next::glyph;
        common::Result<Coverage const*> glyph = glyphs::cached_glyph(cells.face, current.index, size);
        if (!glyph.ok()) return glyph.error();
        visit(*glyph.value(), cell_left, cells.top);
        return Next::glyph;
    };
    common::Result<std::int64_t> walked = glyphs::walk_glyphs(cells.face, text, glyph_at);
    if (!walked.ok()) return walked.error();
    return common::success();
}

}  // namespace

// Glyphs are blended as the walk meets them, so a failure partway leaves the earlier ones on the
// canvas.
common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, PixelBox const& within) {
    // One buffer serves every run: each starts on a whole pixel, so its first byte is always red.
    std::vector<std::int16_t> const& colour_bytes = fonts.colour_bytes(colour, cell_rows(size));
    std::int64_t const width = canvas.width();
    // Past within's right edge, whole blocks may run on: those pixels are left in some state, as the caller lets.
    auto const blend = [&](Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top) {
        auto const blend_part = [&](Coverage::Run const& covered, Span const& span, std::int64_t start) {
            // A run of 7 pixels is 21 bytes and is blended as 32, the last 11 with weight zero.
            // Where 32 bytes would pass the canvas's right edge, exactly 21 are blended.
            glyphs::blend_run(canvas, glyphs::glyph_run(glyph, covered, span, start, width), colour_bytes);
        };
        glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top, blend_part, within);
    };
    return glyphs_on_canvas(canvas, fonts, text, style, size, top_left, blend);
}

// Runs keep text order, and each glyph's go top to bottom, so blending them in turn repeats what
// an unrestricted draw_text_at does. On failure no runs are returned.
common::Result<std::vector<GlyphRun>> text_runs(Canvas const& canvas, Fonts& fonts, std::string_view text,
                                                FontStyle style, double size, PixelPoint top_left) {
    std::vector<GlyphRun> runs;
    std::int64_t const width = canvas.width();
    auto const keep = [&](Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top) {
        auto const keep_part = [&](Coverage::Run const& covered, Span const& span, std::int64_t start) {
            runs.push_back(glyphs::glyph_run(glyph, covered, span, start, width));
        };
        glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top, keep_part);
    };
    common::Status const walked = glyphs_on_canvas(canvas, fonts, text, style, size, top_left, keep);
    if (!walked.ok()) return walked.error();
    return runs;
}

// Nothing is cut or checked here: the canvas must have the dimensions the runs were made for, and
// size must be theirs too, since it sets how many colour bytes there are to read.
void blend_runs(Canvas& canvas, Fonts& fonts, std::span<GlyphRun const> runs, Rgb colour, double size) {
    std::vector<std::int16_t> const& colour_bytes = fonts.colour_bytes(colour, cell_rows(size));
    for (GlyphRun const& run : runs) glyphs::blend_run(canvas, run, colour_bytes);
}

common::Result<PixelBox> text_reach(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style,
                                    double size, PixelPoint top_left) {
    PixelBox reach;
    PixelBox const held = canvas.box();
    auto const join = [&](Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top) {
        // A glyph without covered pixels, such as a space, has no first or last run to read below.
        if (glyph.runs.empty()) return;
        std::int64_t const left = std::max<std::int64_t>(cell_left + glyph.first_column, held.left);
        std::int64_t const top = std::max<std::int64_t>(cell_top + glyph.runs.front().row, held.top);
        std::int64_t const right = std::min<std::int64_t>(cell_left + glyph.end_column, held.right);
        // The last run's row is itself covered, hence the 1: cell top 100 and last row 20 give an
        // exclusive bottom of 121.
        std::int64_t const bottom = std::min<std::int64_t>(cell_top + glyph.runs.back().row + 1, held.bottom);
        // A cell can meet the canvas while its covered pixels all lie outside.
        if (left >= right || top >= bottom) return;
        reach = reach.joined({left, top, right, bottom});
    };
    common::Status const walked = glyphs_on_canvas(canvas, fonts, text, style, size, top_left, join);
    if (!walked.ok()) return walked.error();
    return reach;
}

// Without a canvas, every glyph of the sample is rendered, on or off screen. Later text gains only
// at exactly this size, and for kerning only from pairs that stand side by side in the sample.
common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size) {
    common::Result<Face*> found = fonts.face_at_size(style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> walked =
        glyphs::walk_glyphs(face, sample, [&](glyphs::Character current, std::int64_t, std::size_t) -> common::Result<Next> {
            common::Result<Coverage const*> glyph = glyphs::cached_glyph(face, current.index, size);
            if (!glyph.ok()) return glyph.error();
            return Next::glyph;
        });
    if (!walked.ok()) return walked.error();
    return common::success();
}

// Nothing is rendered, so a glyph that fails to render goes unnoticed here.
common::Result<PixelBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size,
                                      PixelPoint top_left) {
    common::Result<Face*> found = fonts.face_at_size(style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> advance = glyphs::walk_glyphs(
        face, text, [](glyphs::Character, std::int64_t, std::size_t) -> common::Result<Next> { return Next::glyph; });
    if (!advance.ok()) return advance.error();
    double const em = em_of(size);
    // At size 30 with 2048 units per em, an advance of 5000 gives 59.07, so 59 columns, and the
    // box is 24 rows high. Covered pixels may fall outside it, as cells start 5 rows higher.
    auto const width = static_cast<std::int64_t>(std::trunc(advance.value() * (em / face.face->units_per_EM)));
    return PixelBox{top_left.column, top_left.row, top_left.column + width, top_left.row + static_cast<std::int64_t>(em)};
}

}  // namespace picture
