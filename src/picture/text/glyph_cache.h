#pragma once
// What drawing text asks of FreeType, asked once and kept: the glyph of each character, its advance,
// the kerning of each pair and the rendered coverage of each glyph. Internal to the text drawing.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/c_free.h"
#include "common/result.h"
#include "picture/paint/canvas.h"

namespace picture {

using FtFace = std::unique_ptr<FT_FaceRec_, common::CFree<FT_Done_Face>>;

// Bytes blended as one: a glyph row's weights run on with zeros to a whole number of these and one
// more, so that a span starting anywhere in the row can be blended in whole blocks without reaching the
// next row's.
inline constexpr std::size_t blend_block_bytes = 16;

// The coverage of one glyph, cut to its cell, row by row from its first to its last covered pixel. A
// pixel's weight is floor(coverage x 256), coverage being grey / 255, written once for each of its three
// bytes: the byte then moves by floor((colour - byte) x weight / 256) toward the colour, so 0 leaves it
// and 256 (full coverage, the only grey level of at least 255 / 256) sets it outright. One rule for every
// byte, with nothing to decide per pixel, lets the compiler blend many bytes at once.
struct Coverage {
    // The covered pixels of one row of the cell.
    struct Run {
        int row = 0;  // cell row and column of its first covered pixel
        int column = 0;
        int length = 0;  // pixels
        std::size_t first_weight = 0;
    };
    std::vector<Run> runs;  // top to bottom
    std::vector<std::int16_t> weights;  // bytes_per_pixel per pixel, then the zeros
    int first_column = 0;  // of any row, and past the last pixel of any row
    int end_column = 0;
    // The glyph as drawn in one colour over another, byte for byte like weights (so the zeros come out
    // as the colour under it); made when first asked for. A cache beside the glyph, and the only part of
    // it that changes once the glyph is kept.
    mutable Rgb painted_colour;
    mutable Rgb painted_fill;
    mutable std::vector<std::uint8_t> painted;
};

inline constexpr char32_t ascii_end = 128;

// Characters, as a walk through a text meets them.
struct CharacterSet {
    std::array<bool, ascii_end> ascii{};
    std::vector<char32_t> others;  // ascending
    void insert(char32_t code);
    void insert_all(CharacterSet const& other);
    bool holds(CharacterSet const& other) const;
};

// One face of a style, and what has been asked of it.
struct Face {
    static constexpr FT_Fixed unknown_advance = std::numeric_limits<FT_Fixed>::min();
    static constexpr std::int32_t unknown_kerning = std::numeric_limits<std::int32_t>::min();

    FtFace face;
    struct SizedGlyphs {
        double size = 0.0;
        // Rendered on first use, then kept on the heap and const: the glyph runs that drawing hands out
        // (GlyphRun) point into a glyph's weights, which neither move nor change while the Fonts lives,
        // however this vector grows.
        std::vector<std::unique_ptr<Coverage const>> by_index;
    };
    std::vector<SizedGlyphs> glyphs;  // one entry per text size drawn: a picture has two
    std::array<FT_UInt, ascii_end> ascii_index{};  // 0 until looked up
    std::vector<FT_Fixed> advance;                 // by glyph index, font units; unknown_advance until asked
    std::vector<std::int32_t> ascii_kerning;       // by (left code x 128 + right code); unknown_kerning until asked
    std::unordered_map<std::uint64_t, FT_Pos> kerning;  // the other pairs, by (left index << 32 | right index)
    // The largest set found to have no pair that moves the pen left.
    std::optional<CharacterSet> steady_set;
};

namespace glyphs {

struct Character {
    char32_t code = 0;
    FT_UInt index = 0;  // of its glyph in the face
};

std::string ft_failure(char const* call, FT_Error err);

// What is not known yet, asked of FreeType and kept: the functions below ask these, and answer what is
// known inline, as every glyph of every text asks them.
Character look_up_character(Face& face, char32_t code);
common::Result<FT_Fixed> look_up_advance(Face& face, FT_UInt index);
common::Result<FT_Pos> look_up_kerning(Face& face, Character left, Character right);
common::Result<Coverage const*> render_and_keep(Face& face, FT_UInt index, double size);

// The character and its glyph; one the face lacks gets the face's U+FFFD.
inline Character character(Face& face, char32_t code) {
    if (code < ascii_end && face.ascii_index[code] != 0) return {code, face.ascii_index[code]};
    return look_up_character(face, code);
}

// In font units, as the face gives them.
inline common::Result<FT_Fixed> advance_of(Face& face, FT_UInt index) {
    if (index < face.advance.size() && face.advance[index] != Face::unknown_advance) return face.advance[index];
    return look_up_advance(face, index);
}
inline common::Result<FT_Pos> kerning_of(Face& face, Character left, Character right) {
    if (left.code < ascii_end && right.code < ascii_end && !face.ascii_kerning.empty()) {
        std::int32_t const known = face.ascii_kerning[left.code * ascii_end + right.code];
        if (known != Face::unknown_kerning) return known;
    }
    return look_up_kerning(face, left, right);
}

// The glyph rendered at a size, kept for every later use.
inline common::Result<Coverage const*> cached_glyph(Face& face, FT_UInt index, double size) {
    for (Face::SizedGlyphs const& sized : face.glyphs)
        if (sized.size == size && index < sized.by_index.size() && sized.by_index[index]) return sized.by_index[index].get();
    return render_and_keep(face, index, size);
}

// The bytes of one of the glyph's runs, the zeros after its pixels included.
std::size_t run_bytes(Coverage const& glyph, std::size_t run);

}  // namespace glyphs

}  // namespace picture
