#include "picture/text/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "picture/text/glyph_cache.h"
#include "picture/paint/shapes.h"

namespace picture {

namespace {

using glyphs::Coverage;
using glyphs::Face;

// The half width of a disc on each row, by the row's distance from its centre: a picture hides discs of
// one radius only, under every covered label, so they are worked out once.
std::vector<std::int64_t> const& disc_half_widths(Fonts::State& state, int radius) {
    if (radius != state.disc_radius) {
        state.disc_radius = radius;
        state.disc_half_widths.clear();
        std::int64_t const squared = std::int64_t{radius} * radius;
        for (std::int64_t dy = 0; dy * dy <= squared; ++dy) state.disc_half_widths.push_back(disc_half_width(radius, dy));
    }
    return state.disc_half_widths;
}

// The rows a hidden disc covers, and its columns [low, high] on each of them.
struct HiddenRows {
    HiddenDisc const* disc = nullptr;
    int radius = 0;
    std::vector<std::int64_t> const* half_widths = nullptr;

    bool columns(std::int64_t row, std::int64_t& low, std::int64_t& high) const {
        if (!disc) return false;
        std::int64_t const dy = row - disc->centre.row;
        auto const distance = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
        if (distance >= half_widths->size()) return false;
        std::int64_t const half = (*half_widths)[distance];
        low = disc->centre.column - half;
        high = disc->centre.column + half;
        return true;
    }
    // Whether the disc holds every pixel of columns [left, right) on rows top to bottom: it holds the
    // box's corners, and with them, being convex, the rest.
    bool cover(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom) const {
        std::int64_t low = 0;
        std::int64_t high = 0;
        for (std::int64_t const row : {top, bottom})
            if (!columns(row, low, high) || low > left || high < right - 1) return false;
        return true;
    }
};

// Leaving out less than the whole disc is always right, as its pixels may be drawn or not; so a disc far
// wider than a picture is cut to a size whose table of rows stays small, and one of a negative radius
// hides nothing.
HiddenRows hidden_rows(Fonts::State& state, HiddenDisc const* hidden) {
    constexpr int widest = 1 << 16;
    if (!hidden || hidden->radius < 0) return {};
    int const radius = std::min(hidden->radius, widest);
    return {hidden, radius, &disc_half_widths(state, radius)};
}

// A part [first, end) of a glyph row to blend, and the column its whole blocks may run to.
struct RowPart {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t blocks_to = 0;
};

// What lies outside the hidden disc of the row's pixels [first, end): all of them, or those left and
// right of the disc. Left of it, blocks may run on into the disc, but not past it when the row goes on.
int parts_outside(HiddenRows const& hidden, std::int64_t row, std::int64_t first, std::int64_t end,
                  std::int64_t width, std::array<RowPart, 2>& parts) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (!hidden.columns(row, low, high) || high < first || low >= end) {
        parts[0] = {first, end, width};
        return 1;
    }
    int count = 0;
    bool const right_part = high + 1 < end;
    if (first < low) parts[count++] = {first, low, right_part ? high + 1 : width};
    if (right_part) parts[count++] = {high + 1, end, width};
    return count;
}

// Calls run(row, column, weights, bytes) for each stretch of bytes that drawing the glyph blends: its rows
// cut to the canvas and, given a hidden disc, to what lies outside it.
template <class Run>
void glyph_runs(Canvas const& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                HiddenRows const& hidden, Run&& run) {
    if (glyph.rows.empty()) return;
    std::int64_t const left = cell_left + glyph.first_column;
    std::int64_t const right = cell_left + glyph.end_column;
    if (hidden.cover(left, right, cell_top + glyph.rows.front().row, cell_top + glyph.rows.back().row)) return;
    std::int64_t const width = canvas.width();
    auto const row_part = [&](Coverage::Row const& covered, std::int64_t row, std::int64_t start, std::int64_t first,
                              std::int64_t end) {
        if (!hidden.disc) {  // most text: every pixel of the row, with nothing to look up
            glyphs::RowRun const bytes = glyphs::row_run(glyph, covered, start, first, end, width);
            run(row, first, bytes.weights, bytes.bytes);
            return;
        }
        std::array<RowPart, 2> parts;
        int const count = parts_outside(hidden, row, first, end, width, parts);
        for (int i = 0; i < count; ++i) {
            glyphs::RowRun const bytes =
                glyphs::row_run(glyph, covered, start, parts[i].first, parts[i].end, parts[i].blocks_to);
            run(row, parts[i].first, bytes.weights, bytes.bytes);
        }
    };
    glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top, row_part);
}

// Calls visit(glyph index, pen) for each character, the pen in font units from the text's start,
// already moved by the kerning with the character before. Returns the advance of the whole text.
template <class Visit>
common::Result<std::int64_t> walk_glyphs(Face& face, std::string_view text, Visit&& visit) {
    std::int64_t pen = 0;
    glyphs::Character previous;
    for (std::size_t offset = 0; offset < text.size();) {
        bool const first = offset == 0;
        glyphs::Character const current = glyphs::character(face, glyphs::next_code_point(text, offset));
        if (!first) {
            common::Result<FT_Pos> const kerning = glyphs::kerning_of(face, previous, current);
            if (!kerning.ok()) return kerning.error();
            pen += kerning.value();
        }
        common::Status status = visit(current.index, pen);
        if (!status.ok()) return status.error();
        common::Result<FT_Fixed> const advance = glyphs::advance_of(face, current.index);
        if (!advance.ok()) return advance.error();
        pen += advance.value();
        previous = current;
    }
    return pen;
}

bool cell_touches_canvas(Canvas const& canvas, std::int64_t cell_left, std::int64_t cell_top, int cell_size) {
    return cell_left + cell_size > 0 && cell_left < std::int64_t{canvas.width()} &&
           cell_top + cell_size > canvas.first_row() && cell_top < canvas.end_row();
}

// Calls run(row, column, weights, bytes) for each stretch of bytes that drawing the text blends, glyph by
// glyph; fails where drawing it fails.
template <class Run>
common::Status text_runs_of(Canvas const& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            PixelPoint top_left, HiddenDisc const* hidden, Run&& run) {
    common::Result<Face*> found = glyphs::face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    double const em_per_unit = em_of(size) / face.face->units_per_EM;
    int const cell_size = cell_rows(size);
    std::int64_t const cell_top = std::int64_t{top_left.row} - cell_rise(size);
    HiddenRows const hidden_by_row = hidden_rows(fonts.state(), hidden);
    auto const glyph_at = [&](FT_UInt index, std::int64_t pen) -> common::Status {
        auto const cell_left = static_cast<std::int64_t>(std::trunc(top_left.column + pen * em_per_unit));
        if (!cell_touches_canvas(canvas, cell_left, cell_top, cell_size)) return common::success();
        common::Result<Coverage*> glyph = glyphs::cached_glyph(face, index, size);
        if (!glyph.ok()) return glyph.error();
        glyph_runs(canvas, *glyph.value(), cell_left, cell_top, hidden_by_row, run);
        return common::success();
    };
    common::Result<std::int64_t> walked = walk_glyphs(face, text, glyph_at);
    if (!walked.ok()) return walked.error();
    return common::success();
}

}  // namespace

common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, HiddenDisc const* hidden) {
    std::vector<std::int16_t> const& colour_bytes = glyphs::colour_bytes(fonts.state(), colour, cell_rows(size));
    return text_runs_of(canvas, fonts, text, style, size, top_left, hidden,
                        [&](std::int64_t row, std::int64_t column, std::int16_t const* weights, std::size_t bytes) {
                            std::uint8_t* const pixels = canvas.pixel(static_cast<int>(column), static_cast<int>(row));
                            glyphs::blend_bytes(pixels, colour_bytes.data(), weights, bytes);
                        });
}

common::Result<std::vector<TextRun>> text_runs(Canvas const& canvas, Fonts& fonts, std::string_view text,
                                               FontStyle style, double size, PixelPoint top_left,
                                               HiddenDisc const* hidden) {
    std::vector<TextRun> runs;
    common::Status const walked = text_runs_of(
        canvas, fonts, text, style, size, top_left, hidden,
        [&](std::int64_t row, std::int64_t column, std::int16_t const* weights, std::size_t bytes) {
            auto const offset = static_cast<std::size_t>(row - canvas.first_row()) * canvas.row_bytes() +
                                static_cast<std::size_t>(column) * 3;
            runs.push_back({offset, bytes, weights});
        });
    if (!walked.ok()) return walked.error();
    return runs;
}

void blend_runs(Canvas& canvas, Fonts& fonts, std::span<TextRun const> runs, Rgb colour, double size,
                std::size_t drawn) {
    // A run is at most a glyph row, as when the text is drawn.
    std::vector<std::int16_t> const& colour_bytes = glyphs::colour_bytes(fonts.state(), colour, cell_rows(size));
    std::uint8_t* const data = canvas.row_data(canvas.first_row());
    for (TextRun const& run : runs)
        if (drawn >= run.shows_from) glyphs::blend_bytes(data + run.offset, colour_bytes.data(), run.weights, run.bytes);
}

common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size) {
    common::Result<Face*> found = glyphs::face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> advance =
        walk_glyphs(face, text, [](FT_UInt, std::int64_t) { return common::success(); });
    if (!advance.ok()) return advance.error();
    double const em = em_of(size);
    return TextBox{static_cast<int>(std::trunc(advance.value() * (em / face.face->units_per_EM))), static_cast<int>(em)};
}

common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size) {
    common::Result<Face*> found = glyphs::face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> walked =
        walk_glyphs(face, sample, [&](FT_UInt index, std::int64_t) -> common::Status {
            common::Result<Coverage*> glyph = glyphs::cached_glyph(face, index, size);
            if (!glyph.ok()) return glyph.error();
            return common::success();
        });
    if (!walked.ok()) return walked.error();
    return common::success();
}

namespace {

common::Result<PixelPoint> loop_list_line_at(std::size_t k) {
    constexpr std::size_t last_line = (std::numeric_limits<int>::max() - loop_list_first_row) / loop_list_pitch;
    if (k > last_line) return common::Error{"loop list line " + std::to_string(k) + " lies below any picture"};
    return PixelPoint{loop_list_column, loop_list_first_row + loop_list_pitch * static_cast<int>(k)};
}

}  // namespace

common::Status draw_loop_list_line(Canvas& canvas, Fonts& fonts, std::size_t k, std::string_view line) {
    common::Result<PixelPoint> const at = loop_list_line_at(k);
    if (!at.ok()) return at.error();
    return draw_text_at(canvas, fonts, line, FontStyle::normal, loop_list_size, text_colour, at.value());
}

common::Status draw_loop_list_line_over_fill(Canvas& band, Fonts& fonts, std::size_t k, std::string_view line,
                                             Rgb fill, std::string_view alphabet) {
    common::Result<PixelPoint> const at = loop_list_line_at(k);
    if (!at.ok()) return at.error();
    return draw_text_over_fill(band, fonts, line, FontStyle::normal, loop_list_size, text_colour, at.value(), fill,
                               alphabet);
}

}  // namespace picture
