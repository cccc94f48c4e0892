// Text over rows of one colour, as each line of the loop list text is drawn into a band just filled: a
// glyph's pixels there depend only on the glyph, except where it overlaps the glyphs before it, and a line
// far wider than the canvas need not be walked past its right edge.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "picture/text/glyph_cache.h"
#include "picture/text/text.h"

namespace picture {

bool Fonts::State::Alphabet::contains(char32_t code) const {
    if (code < ascii_end) return ascii[code];
    return std::find(others.begin(), others.end(), code) != others.end();
}

namespace {

using glyphs::Alphabet;
using glyphs::Character;
using glyphs::Coverage;
using glyphs::Face;

Alphabet prepare_alphabet(Face& face, std::string_view text) {
    Alphabet alphabet;
    alphabet.text = text;
    std::vector<Character> members;
    for (std::size_t offset = 0; offset < text.size();) {
        char32_t const code = glyphs::next_code_point(text, offset);
        if (alphabet.contains(code)) continue;
        if (code < Fonts::State::ascii_end) alphabet.ascii[code] = true;
        else alphabet.others.push_back(code);
        members.push_back(glyphs::character(face, code));
    }
    // Any failure leaves the walk to go on as it always does, and to meet that failure where it comes.
    for (Character const left : members) {
        common::Result<FT_Fixed> const advance = glyphs::advance_of(face, left.index);
        if (!advance.ok()) return alphabet;
        for (Character const right : members) {
            common::Result<FT_Pos> const kerning = glyphs::kerning_of(face, left, right);
            if (!kerning.ok() || advance.value() + kerning.value() < 0) return alphabet;
        }
    }
    alphabet.pen_never_moves_left = true;
    return alphabet;
}

Alphabet const& alphabet_of(Face& face, std::string_view text) {
    if (!face.alphabet || face.alphabet->text != text) face.alphabet = prepare_alphabet(face, text);
    return *face.alphabet;
}

// The offset from which on every character of text is in the alphabet, looking from offset from.
std::size_t alphabet_tail(Alphabet const& alphabet, std::string_view text, std::size_t from) {
    std::size_t tail = from;
    for (std::size_t offset = from; offset < text.size();) {
        auto const byte = static_cast<unsigned char>(text[offset]);
        bool member = false;
        if (byte < Fonts::State::ascii_end) {
            member = alphabet.ascii[byte];
            ++offset;
        } else {
            member = alphabet.contains(glyphs::next_code_point(text, offset));
        }
        if (!member) tail = offset;
    }
    return tail;
}

// Each row of the glyph blended over a row of fill, as it would be on the canvas.
std::vector<std::uint8_t> const& painted_over(Coverage& glyph, Rgb colour, std::vector<std::int16_t> const& colour_row,
                                              Rgb fill) {
    if (glyph.painted.size() == glyph.weights.size() && glyph.painted_colour == colour && glyph.painted_fill == fill)
        return glyph.painted;
    glyph.painted_colour = colour;
    glyph.painted_fill = fill;
    glyph.painted.resize(glyph.weights.size());
    std::uint8_t const under[3] = {fill.r, fill.g, fill.b};
    for (std::size_t row = 0; row < glyph.rows.size(); ++row) {
        std::uint8_t* const bytes = glyph.painted.data() + glyph.rows[row].first_weight;
        std::size_t const count = glyphs::row_bytes(glyph, row);
        for (std::size_t i = 0; i < count; i += 3) std::memcpy(bytes + i, under, std::min<std::size_t>(3, count - i));
        glyphs::blend_bytes(bytes, colour_row.data(), glyph.weights.data() + glyph.rows[row].first_weight, count);
    }
    return glyph.painted;
}

// Copies the painted pixels [first, end) of one glyph row whose first covered pixel is at start, in whole
// blocks as long as they stay left of whole_blocks_to: past end there are only the row's painted zeros,
// which are the fill already there.
void copy_row(Canvas& canvas, std::vector<std::uint8_t> const& painted, Coverage::Row const& covered,
              std::int64_t row, std::int64_t start, std::int64_t first, std::int64_t end, std::int64_t whole_blocks_to) {
    constexpr std::size_t block = Fonts::State::block_bytes;
    std::uint8_t* const pixels = canvas.pixel(static_cast<int>(first), static_cast<int>(row));
    std::uint8_t const* const bytes = painted.data() + covered.first_weight + static_cast<std::size_t>(first - start) * 3;
    auto const count = static_cast<std::size_t>(end - first) * 3;
    std::size_t const whole = (count + block - 1) / block * block;
    if (first * 3 + static_cast<std::int64_t>(whole) > whole_blocks_to * 3) {
        std::memcpy(pixels, bytes, count);
        return;
    }
    for (std::size_t done = 0; done < whole; done += block) std::memcpy(pixels + done, bytes + done, block);
}

// Right of every pixel the text has painted so far, the rows still hold the fill, and there a glyph is
// copied as painted; left of that it is blended, which is right over fill too. Blending first lets its
// whole blocks run on into what the copy then sets.
void paint_rows(Canvas& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                std::vector<std::int16_t> const& colour_row, std::vector<std::uint8_t> const& painted,
                std::int64_t painted_end) {
    std::int64_t const width = canvas.width();
    auto const row_part = [&](Coverage::Row const& covered, std::int64_t row, std::int64_t start, std::int64_t first,
                              std::int64_t end) {
        std::int64_t const fresh = std::clamp(painted_end, first, end);
        if (first < fresh) glyphs::blend_row(canvas, glyph, covered, row, start, first, fresh, width, colour_row);
        if (fresh < end) copy_row(canvas, painted, covered, row, start, fresh, end, width);
    };
    glyphs::rows_on_canvas(canvas, glyph, cell_left, cell_top, row_part);
}

// Most glyphs of a line lie right of all that came before them, and wholly on the canvas with room for
// the last block of every row: each row is then a copy of whole blocks.
void paint_glyph(Canvas& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                 std::vector<std::int16_t> const& colour_row, std::vector<std::uint8_t> const& painted,
                 std::int64_t& painted_end) {
    constexpr std::size_t block = Fonts::State::block_bytes;
    if (glyph.rows.empty()) return;
    std::int64_t const left = cell_left + glyph.first_column;
    std::int64_t const right = cell_left + glyph.end_column;
    bool const fresh = left >= painted_end && left >= 0 &&
                       right * 3 + static_cast<std::int64_t>(block) <= std::int64_t{canvas.width()} * 3;
    bool const rows_held = cell_top + glyph.rows.front().row >= canvas.first_row() &&
                           cell_top + glyph.rows.back().row < canvas.end_row();
    if (fresh && rows_held) {
        for (Coverage::Row const& covered : glyph.rows) {
            std::uint8_t* const pixels =
                canvas.pixel(static_cast<int>(cell_left + covered.column), static_cast<int>(cell_top + covered.row));
            std::uint8_t const* const bytes = painted.data() + covered.first_weight;
            std::size_t const count = static_cast<std::size_t>(covered.length) * 3;
            for (std::size_t done = 0; done < count; done += block) std::memcpy(pixels + done, bytes + done, block);
        }
    } else {
        paint_rows(canvas, glyph, cell_left, cell_top, colour_row, painted, painted_end);
    }
    painted_end = std::max(painted_end, std::min<std::int64_t>(right, canvas.width()));
}

}  // namespace

bool pen_never_moves_left(Fonts& fonts, std::string_view alphabet, FontStyle style) {
    common::Result<Face*> found = glyphs::face_of(fonts, style);
    return found.ok() && alphabet_of(*found.value(), alphabet).pen_never_moves_left;
}

// The walk of draw_text_at, step for step, so that it asks FreeType the same things in the same order and
// fails where that one fails, up to where no later glyph can show or fail.
common::Status draw_text_over_fill(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                                   Rgb colour, PixelPoint top_left, Rgb fill, std::string_view alphabet) {
    common::Result<Face*> found = glyphs::face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    Fonts::State& state = fonts.state();
    double const em_per_unit = em_of(size) / face.face->units_per_EM;
    int const cell_size = cell_rows(size);
    std::int64_t const cell_top = std::int64_t{top_left.row} - cell_rise(size);
    bool const rows_reached = cell_top + cell_size > canvas.first_row() && cell_top < canvas.end_row();
    std::int64_t const width = canvas.width();
    std::vector<std::int16_t> const& colour_row = glyphs::colour_bytes(state, colour, cell_size);
    std::int64_t painted_end = 0;  // every pixel the text paints lies left of this column
    // From this offset on, the text is in the alphabet and no pair of it moves the pen left; worked out
    // when the walk first passes the right edge.
    std::optional<std::size_t> steady_from;
    std::int64_t pen = 0;
    Character previous;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t const at = offset;
        Character const current = glyphs::character(face, glyphs::next_code_point(text, offset));
        if (at != 0) {
            common::Result<FT_Pos> const kerning = glyphs::kerning_of(face, previous, current);
            if (!kerning.ok()) return kerning.error();
            pen += kerning.value();
        }
        auto const cell_left = static_cast<std::int64_t>(std::trunc(top_left.column + pen * em_per_unit));
        if (cell_left >= width) {
            if (!steady_from) {
                bool const steady = !alphabet.empty() && alphabet_of(face, alphabet).pen_never_moves_left;
                steady_from = steady ? alphabet_tail(*face.alphabet, text, at) : text.size();
            }
            if (at >= *steady_from) break;  // every later cell starts right of this one
        } else if (rows_reached && cell_left + cell_size > 0) {
            common::Result<Coverage*> glyph = glyphs::cached_glyph(face, current.index, size);
            if (!glyph.ok()) return glyph.error();
            std::vector<std::uint8_t> const& painted = painted_over(*glyph.value(), colour, colour_row, fill);
            paint_glyph(canvas, *glyph.value(), cell_left, cell_top, colour_row, painted, painted_end);
        }
        common::Result<FT_Fixed> const advance = glyphs::advance_of(face, current.index);
        if (!advance.ok()) return advance.error();
        pen += advance.value();
        previous = current;
    }
    return common::success();
}

}  // namespace picture
