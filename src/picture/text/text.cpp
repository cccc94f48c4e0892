#include "picture/text/text.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "picture/text/glyph_cache.h"
#include "picture/text/glyph_rows.h"
#include "picture/text/glyph_walk.h"

namespace picture {

namespace {

using glyphs::Walk;

bool cell_touches_canvas(Canvas const& canvas, std::int64_t cell_left, std::int64_t cell_top, int cell_size) {
    return cell_left + cell_size > 0 && cell_left < std::int64_t{canvas.width()} &&
           cell_top + cell_size > canvas.first_row() && cell_top < canvas.end_row();
}

// Calls visit(glyph, cell_left, cell_top) for each glyph of the text whose cell meets the canvas, rendered;
// fails where drawing the text fails.
template <class Visit>
common::Status glyphs_on_canvas(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style,
                                double size, PixelPoint top_left, Visit&& visit) {
    common::Result<glyphs::TextCells> const found = glyphs::text_cells(fonts, style, size, top_left);
    if (!found.ok()) return found.error();
    glyphs::TextCells const& cells = found.value();
    auto const glyph_at = [&](glyphs::Character current, std::int64_t pen, std::size_t) -> common::Result<Walk> {
        std::int64_t const cell_left = cells.left_at(pen);
        if (!cell_touches_canvas(canvas, cell_left, cells.top, cells.size)) return Walk::on;
        common::Result<Coverage*> glyph = glyphs::cached_glyph(cells.face, current.index, size);
        if (!glyph.ok()) return glyph.error();
        visit(*glyph.value(), cell_left, cells.top);
        return Walk::on;
    };
    common::Result<std::int64_t> walked = glyphs::walk_glyphs(cells.face, text, glyph_at);
    if (!walked.ok()) return walked.error();
    return common::success();
}

}  // namespace

common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, PixelBox const& within) {
    std::vector<std::int16_t> const& colour_bytes = fonts.colour_bytes(colour, cell_rows(size));
    std::int64_t const width = canvas.width();
    // Past within.right, whole blocks may run on: those pixels are left in some state, as the caller lets.
    auto const blend = [&](Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top) {
        auto const row_part = [&](Coverage::Row const& covered, std::int64_t row, std::int64_t start, std::int64_t first,
                                  std::int64_t end) {
            glyphs::blend_row(canvas, glyph, covered, row, start, first, end, width, colour_bytes);
        };
        glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top, row_part, within.top,
                               within.bottom == INT64_MAX ? INT64_MAX : within.bottom + 1, within.left,
                               within.right == INT64_MAX ? INT64_MAX : within.right + 1);
    };
    return glyphs_on_canvas(canvas, fonts, text, style, size, top_left, blend);
}

common::Result<std::vector<TextRun>> text_runs(Canvas const& canvas, Fonts& fonts, std::string_view text,
                                               FontStyle style, double size, PixelPoint top_left) {
    std::vector<TextRun> runs;
    std::int64_t const width = canvas.width();
    common::Status const walked = glyphs_on_canvas(
        canvas, fonts, text, style, size, top_left,
        [&](Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top) {
            glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top,
                                   [&](Coverage::Row const& covered, std::int64_t row, std::int64_t start,
                                       std::int64_t first, std::int64_t end) {
                                       glyphs::RowRun const run = glyphs::row_run(glyph, covered, start, first, end, width);
                                       runs.push_back({static_cast<std::int32_t>(row), static_cast<std::int32_t>(first),
                                                       static_cast<std::int32_t>(end), static_cast<std::uint32_t>(run.bytes),
                                                       run.weights});
                                   });
        });
    if (!walked.ok()) return walked.error();
    return runs;
}

void blend_runs(Canvas& canvas, Fonts& fonts, std::span<TextRun const> runs, Rgb colour, double size,
                std::uint64_t time) {
    std::vector<std::int16_t> const& colour_bytes = fonts.colour_bytes(colour, cell_rows(size));
    for (TextRun const& run : runs) {
        if (time < run.shows_from) break;
        glyphs::blend_bytes(canvas.pixel(run.first, run.row), colour_bytes.data(), run.weights, run.bytes);
    }
}

common::Result<PixelBox> text_reach(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style,
                                    double size, PixelPoint top_left) {
    PixelBox reach;
    std::int64_t const last_column = std::int64_t{canvas.width()} - 1;
    common::Status const walked = glyphs_on_canvas(
        canvas, fonts, text, style, size, top_left,
        [&](Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top) {
            if (glyph.rows.empty()) return;
            PixelBox const cut{std::max<std::int64_t>(cell_left + glyph.first_column, 0),
                               std::max<std::int64_t>(cell_top + glyph.rows.front().row, canvas.first_row()),
                               std::min(cell_left + glyph.end_column - 1, last_column),
                               std::min(cell_top + glyph.rows.back().row, canvas.end_row() - 1)};
            if (cut.empty() || cut.left > cut.right) return;
            reach = reach.empty() ? cut
                                  : PixelBox{std::min(reach.left, cut.left), std::min(reach.top, cut.top),
                                             std::max(reach.right, cut.right), std::max(reach.bottom, cut.bottom)};
        });
    if (!walked.ok()) return walked.error();
    return reach;
}

common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size) {
    common::Result<Face*> found = fonts.face_at_size(style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> walked =
        glyphs::walk_glyphs(face, sample, [&](glyphs::Character current, std::int64_t, std::size_t) -> common::Result<Walk> {
            common::Result<Coverage*> glyph = glyphs::cached_glyph(face, current.index, size);
            if (!glyph.ok()) return glyph.error();
            return Walk::on;
        });
    if (!walked.ok()) return walked.error();
    return common::success();
}

common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size) {
    common::Result<Face*> found = fonts.face_at_size(style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> advance = glyphs::walk_glyphs(
        face, text, [](glyphs::Character, std::int64_t, std::size_t) -> common::Result<Walk> { return Walk::on; });
    if (!advance.ok()) return advance.error();
    double const em = em_of(size);
    return TextBox{static_cast<int>(std::trunc(advance.value() * (em / face.face->units_per_EM))), static_cast<int>(em)};
}

}  // namespace picture
