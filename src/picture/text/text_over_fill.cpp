// A glyph's pixels over rows of one colour depend only on the glyph, except where it overlaps the glyphs
// before it, and a line far wider than the canvas need not be walked past its right edge.

#include "picture/text/text_over_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "picture/text/glyph_cache.h"
#include "picture/text/glyph_rows.h"
#include "picture/text/glyph_walk.h"
#include "picture/text/metrics.h"

namespace picture {

namespace {

using glyphs::Character;
using glyphs::Next;

// The characters of text, as a set.
CharacterSet characters_of(std::string_view text) {
    CharacterSet set;
    for (std::size_t offset = 0; offset < text.size();) set.insert(common::next_code_point(text, offset));
    return set;
}

// Whether the face gives the advance of every character of the set and the kerning of every pair of them,
// and no pair moves the pen left: advance plus kerning is never negative.
bool pairs_never_move_left(Face& face, CharacterSet const& set) {
    std::vector<Character> members;
    for (char32_t code = 0; code < ascii_end; ++code)
        if (set.ascii[code]) members.push_back(glyphs::character(face, code));
    for (char32_t const code : set.others) members.push_back(glyphs::character(face, code));
    bool steady = true;
    for (Character const left : members) {
        common::Result<FT_Fixed> const advance = glyphs::advance_of(face, left.index);
        for (Character const right : members) {
            if (!steady || !advance.ok()) break;
            // Any failure leaves the walk to go on as it always does, and to meet that failure where it comes.
            common::Result<FT_Pos> const kerning = glyphs::kerning_of(face, left, right);
            steady = kerning.ok() && advance.value() + kerning.value() >= 0;
        }
        steady = steady && advance.ok();
    }
    return steady;
}

// The same, from the largest set found so: the lines of one text are made of much the same characters,
// so that after a few lines every line's are among those already asked about.
bool pen_never_moves_left(Face& face, CharacterSet const& set) {
    if (face.steady_set && face.steady_set->holds(set)) return true;
    if (face.steady_set) {
        CharacterSet joined = *face.steady_set;
        joined.insert_all(set);
        if (pairs_never_move_left(face, joined)) {
            face.steady_set = std::move(joined);
            return true;
        }
    }
    if (!pairs_never_move_left(face, set)) return false;
    face.steady_set = set;
    return true;
}

// Each row of the glyph blended over a row of fill, as it would be on the canvas.
std::vector<std::uint8_t> const& painted_over(Coverage const& glyph, Rgb colour, std::vector<std::int16_t> const& colour_row,
                                              Rgb fill) {
    if (glyph.painted.size() == glyph.weights.size() && glyph.painted_colour == colour && glyph.painted_fill == fill)
        return glyph.painted;
    glyph.painted_colour = colour;
    glyph.painted_fill = fill;
    glyph.painted.resize(glyph.weights.size());
    std::uint8_t const under[bytes_per_pixel] = {fill.r, fill.g, fill.b};
    for (std::size_t run = 0; run < glyph.runs.size(); ++run) {
        std::uint8_t* const bytes = glyph.painted.data() + glyph.runs[run].first_weight;
        std::size_t const count = glyphs::run_bytes(glyph, run);
        for (std::size_t i = 0; i < count; i += bytes_per_pixel)
            std::memcpy(bytes + i, under, std::min(bytes_per_pixel, count - i));
        glyphs::blend_bytes(bytes, colour_row.data(), glyph.weights.data() + glyph.runs[run].first_weight, count);
    }
    return glyph.painted;
}

// Copies the painted pixels of the span of one glyph run whose first covered pixel is at start, in whole
// blocks as long as they stay left of whole_blocks_to: past the span there are only the run's painted
// zeros, which are the fill already there.
void copy_run(Canvas& canvas, std::vector<std::uint8_t> const& painted, Coverage const& glyph,
              Coverage::Run const& covered, Span const& span, std::int64_t start, std::int64_t whole_blocks_to) {
    GlyphRun const run = glyphs::glyph_run(glyph, covered, span, start, whole_blocks_to);
    std::uint8_t* const pixels = canvas.pixel(span.first, span.row);
    std::uint8_t const* const bytes = painted.data() + static_cast<std::size_t>(run.weights - glyph.weights.data());
    if (run.bytes % blend_block_bytes != 0) {
        std::memcpy(pixels, bytes, run.bytes);
        return;
    }
    for (std::size_t done = 0; done < run.bytes; done += blend_block_bytes)
        std::memcpy(pixels + done, bytes + done, blend_block_bytes);
}

// Right of every pixel the text has painted so far, the rows still hold the fill, and there a glyph is
// copied as painted; left of that it is blended, which is right over fill too. Blending first lets its
// whole blocks run on into what the copy then sets.
void paint_rows(Canvas& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                std::vector<std::int16_t> const& colour_row, std::vector<std::uint8_t> const& painted,
                std::int64_t painted_end) {
    std::int64_t const width = canvas.width();
    auto const row_part = [&](Coverage::Run const& covered, Span const& span, std::int64_t start) {
        std::int64_t const fresh = std::clamp(painted_end, span.first, span.end);
        if (span.first < fresh)
            glyphs::blend_run(canvas, glyphs::glyph_run(glyph, covered, {span.row, span.first, fresh}, start, width), colour_row);
        if (fresh < span.end) copy_run(canvas, painted, glyph, covered, {span.row, fresh, span.end}, start, width);
    };
    glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top, row_part);
}

// Most glyphs of a line lie right of all that came before them, and wholly on the canvas with room for
// the last block of every row: each row is then a copy of whole blocks.
void paint_glyph(Canvas& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                 std::vector<std::int16_t> const& colour_row, std::vector<std::uint8_t> const& painted,
                 std::int64_t& painted_end) {
    constexpr std::size_t block = blend_block_bytes;
    if (glyph.runs.empty()) return;
    auto const pixel_bytes = static_cast<std::int64_t>(bytes_per_pixel);
    std::int64_t const left = cell_left + glyph.first_column;
    std::int64_t const right = cell_left + glyph.end_column;
    bool const fresh = left >= painted_end && left >= 0 &&
                       right * pixel_bytes + static_cast<std::int64_t>(block) <= std::int64_t{canvas.width()} * pixel_bytes;
    bool const rows_held = cell_top + glyph.runs.front().row >= canvas.first_row() &&
                           cell_top + glyph.runs.back().row < canvas.end_row();
    if (fresh && rows_held) {
        for (Coverage::Run const& covered : glyph.runs) {
            std::uint8_t* const pixels =
                canvas.pixel(cell_left + covered.column, cell_top + covered.row);
            std::uint8_t const* const bytes = painted.data() + covered.first_weight;
            std::size_t const count = static_cast<std::size_t>(covered.length) * bytes_per_pixel;
            for (std::size_t done = 0; done < count; done += block) std::memcpy(pixels + done, bytes + done, block);
        }
    } else {
        paint_rows(canvas, glyph, cell_left, cell_top, colour_row, painted, painted_end);
    }
    painted_end = std::max(painted_end, std::min<std::int64_t>(right, canvas.width()));
}

}  // namespace

// The walk of draw_text_at, so that it asks FreeType the same things in the same order and fails where
// that one fails, up to where no later glyph can show or fail.
common::Status draw_text_over_fill(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                                   Rgb colour, PixelPoint top_left, Rgb fill) {
    common::Result<glyphs::TextCells> const found = glyphs::text_cells(fonts, style, size, top_left);
    if (!found.ok()) return found.error();
    glyphs::TextCells const& cells = found.value();
    Face& face = cells.face;
    int const cell_size = cells.size;
    std::int64_t const cell_top = cells.top;
    bool const rows_reached = cell_top + cell_size > canvas.first_row() && cell_top < canvas.end_row();
    std::int64_t const width = canvas.width();
    std::vector<std::int16_t> const& colour_row = fonts.colour_bytes(colour, cell_size);
    std::int64_t painted_end = 0;  // every pixel the text paints lies left of this column
    bool past_edge = false;
    auto const glyph_at = [&](Character current, std::int64_t pen, std::size_t at) -> common::Result<Next> {
        std::int64_t const cell_left = cells.left_at(pen);
        if (cell_left >= width) {
            // Asked once, where the walk first passes the edge: then every later cell starts right of this one.
            if (!past_edge && pen_never_moves_left(face, characters_of(text.substr(at)))) return Next::stop;
            past_edge = true;
        } else if (rows_reached && cell_left + cell_size > 0) {
            common::Result<Coverage const*> glyph = glyphs::cached_glyph(face, current.index, size);
            if (!glyph.ok()) return glyph.error();
            std::vector<std::uint8_t> const& painted = painted_over(*glyph.value(), colour, colour_row, fill);
            paint_glyph(canvas, *glyph.value(), cell_left, cell_top, colour_row, painted, painted_end);
        }
        return Next::glyph;
    };
    common::Result<std::int64_t> walked = glyphs::walk_glyphs(face, text, glyph_at);
    if (!walked.ok()) return walked.error();
    return common::success();
}

}  // namespace picture
