#pragma once
// What drawing text asks of FreeType, asked once and kept: the faces, the glyph of each character, its
// advance, the kerning of each pair and the rendered coverage of each glyph. Internal to the text drawing.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/c_free.h"
#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/text/font_lookup.h"
#include "picture/text/text.h"

namespace picture {

using FtLibrary = std::unique_ptr<FT_LibraryRec_, common::CFree<FT_Done_FreeType>>;
using FtFace = std::unique_ptr<FT_FaceRec_, common::CFree<FT_Done_Face>>;

struct Fonts::State {
    // The coverage of one glyph, cut to its cell, row by row from its first to its last covered pixel. A
    // pixel's weight is floor(coverage x 256), coverage being grey / 255, written once for each of its
    // three bytes: the byte then moves by floor((colour - byte) x weight / 256) toward the colour, so 0
    // leaves it and 256 (full coverage, the only grey level of at least 255 / 256) sets it outright. One
    // rule for every byte, with nothing to decide per pixel, lets the compiler blend many bytes at once.
    // Each row's weights run on with zeros to a whole number of such blocks and one block more, so that a
    // span starting anywhere in the row can be blended in whole blocks without reaching the next row's.
    static constexpr std::size_t block_bytes = 16;
    struct Coverage {
        struct Row {
            int row = 0;  // cell row and column of its first covered pixel
            int column = 0;
            int length = 0;  // pixels
            std::size_t first_weight = 0;
        };
        std::vector<Row> rows;
        std::vector<std::int16_t> weights;  // three per pixel, then the zeros
        int first_column = 0;  // of any row, and past the last pixel of any row
        int end_column = 0;
        // The glyph as drawn in one colour over another, byte for byte like weights (so the zeros come out
        // as the colour under it); made when first asked for.
        Rgb painted_colour;
        Rgb painted_fill;
        std::vector<std::uint8_t> painted;
    };
    static constexpr char32_t ascii_end = 128;
    static constexpr std::int32_t unknown_kerning = std::numeric_limits<std::int32_t>::min();
    // Characters whose advances, and kernings with each other, have all been asked for, and whether no
    // pair of them moves the pen left.
    struct Alphabet {
        std::string text;  // as it was given
        std::array<bool, ascii_end> ascii{};
        std::vector<char32_t> others;
        bool pen_never_moves_left = false;
        bool contains(char32_t code) const;
    };
    struct Face {
        FtFace face;
        struct SizedGlyphs {
            double size = 0.0;
            std::vector<std::unique_ptr<Coverage>> by_index;  // rendered on first use
        };
        std::vector<SizedGlyphs> glyphs;  // one entry per text size drawn: a picture has two
        // What laying out a text asks of FreeType, kept: every label and line asks it again.
        std::array<FT_UInt, ascii_end> ascii_index{};  // 0 until looked up
        std::vector<FT_Fixed> advance;                   // by glyph index, font units; unknown_advance until asked
        std::vector<std::int32_t> ascii_kerning;         // by (left code x 128 + right code); unknown_kerning until asked
        std::unordered_map<std::uint64_t, FT_Pos> kerning;  // the other pairs, by (left index << 32 | right index)
        std::optional<Alphabet> alphabet;                // the last one asked about
    };
    static constexpr FT_Fixed unknown_advance = std::numeric_limits<FT_Fixed>::min();

    std::optional<SansSerifFaces> files;  // both styles' files, found together on first use
    FtLibrary library;  // declared before the faces so that it outlives them
    std::array<std::optional<common::Result<Face>>, 2> faces;  // by style, once looked up
    Rgb colour;                              // of the text last drawn,
    std::vector<std::int16_t> colour_bytes;  // and its bytes, one by one
    int disc_radius = -1;                    // of the hidden disc last drawn around,
    std::vector<std::int64_t> disc_half_widths;  // and its half width on each row from its centre
};

namespace glyphs {

using Face = Fonts::State::Face;
using Coverage = Fonts::State::Coverage;
using Alphabet = Fonts::State::Alphabet;

struct Character {
    char32_t code = 0;
    FT_UInt index = 0;  // of its glyph in the face
};

std::string ft_failure(char const* call, FT_Error err);

// The face of a style, looked up on first use; a failure is kept and given to every later request.
common::Result<Face*> face_of(Fonts& fonts, FontStyle style);

// The same, for text of a size that its arithmetic can take.
common::Result<Face*> face_at_size(Fonts& fonts, FontStyle style, double size);

// The code point starting at offset, which moves past it. The text is meant to be valid UTF-8; a
// malformed byte reads as U+FFFD and nothing past the end is touched.
char32_t next_code_point(std::string_view text, std::size_t& offset);

// The character and its glyph; one the face lacks gets the face's U+FFFD.
Character character(Face& face, char32_t code);

// In font units, as the face gives them.
common::Result<FT_Fixed> advance_of(Face& face, FT_UInt index);
common::Result<FT_Pos> kerning_of(Face& face, Character left, Character right);

// The glyph rendered at a size, kept for every later use.
common::Result<Coverage*> cached_glyph(Face& face, FT_UInt index, double size);

// The bytes of one of the glyph's rows, the zeros after its pixels included.
std::size_t row_bytes(Coverage const& glyph, std::size_t row);

// The colour's bytes, red, green, blue, red, ..., as many as a glyph row and its zeros take.
std::vector<std::int16_t> const& colour_bytes(Fonts::State& state, Rgb colour, int cell_size);

// Calls row_part(covered, row, start, first, end) for each row of a glyph whose cell starts at cell_left,
// cell_top that meets the canvas: its covered pixels [first, end) cut to the canvas, the first covered
// pixel at start.
template <class RowPart>
void rows_on_canvas(Canvas const& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                    RowPart&& row_part) {
    std::int64_t const width = canvas.width();
    for (Coverage::Row const& covered : glyph.rows) {
        std::int64_t const row = cell_top + covered.row;
        if (row < canvas.first_row() || row >= canvas.end_row()) continue;
        std::int64_t const start = cell_left + covered.column;
        std::int64_t const first = std::max<std::int64_t>(start, 0);
        std::int64_t const end = std::min<std::int64_t>(start + covered.length, width);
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
    constexpr std::size_t block = Fonts::State::block_bytes;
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

}  // namespace glyphs

}  // namespace picture
