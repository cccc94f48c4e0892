#include "picture/text/glyph_cache.h"

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <utility>

#include "picture/text/metrics.h"

namespace picture {

void CharacterSet::insert(char32_t code) {
    if (code < ascii_end) {
        ascii[code] = true;
        return;
    }
    auto const at = std::lower_bound(others.begin(), others.end(), code);
    if (at == others.end() || *at != code) others.insert(at, code);
}

void CharacterSet::insert_all(CharacterSet const& other) {
    for (char32_t code = 0; code < ascii_end; ++code) ascii[code] = ascii[code] || other.ascii[code];
    for (char32_t const code : other.others) insert(code);
}

bool CharacterSet::holds(CharacterSet const& other) const {
    for (char32_t code = 0; code < ascii_end; ++code)
        if (other.ascii[code] && !ascii[code]) return false;
    return std::includes(others.begin(), others.end(), other.others.begin(), other.others.end());
}

namespace glyphs {

namespace {

common::Result<FT_Pos> face_kerning(Face& face, FT_UInt left, FT_UInt right) {
    FT_Vector kerning{};
    if (FT_Error err = FT_Get_Kerning(face.face.get(), left, right, FT_KERNING_UNSCALED, &kerning))
        return common::Error{ft_failure("FT_Get_Kerning", err)};
    return kerning.x;
}

// The part of a rendered bitmap that falls in the cell. The bitmap's origin sits on the cell's top edge.
common::Result<Coverage> cut_to_cell(FT_Bitmap const& bitmap, int bitmap_left, int bitmap_top, int cell_size) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0)
        return common::Error{"FT_Render_Glyph gave a bitmap of mode " + std::to_string(bitmap.pixel_mode)};
    int const top = -bitmap_top;  // cell row of the bitmap's first row
    int const first_row = std::max(0, top);
    int const end_row = std::min(cell_size, top + static_cast<int>(bitmap.rows));
    int const first_column = std::max(0, bitmap_left);
    int const end_column = std::min(cell_size, bitmap_left + static_cast<int>(bitmap.width));
    Coverage glyph;
    for (int row = first_row; row < end_row; ++row) {
        std::uint8_t const* const bitmap_row = bitmap.buffer + static_cast<std::ptrdiff_t>(row - top) * bitmap.pitch;
        auto const grey = [&](int column) { return bitmap_row[column - bitmap_left]; };
        int first = first_column;
        int last = end_column - 1;
        while (first <= last && grey(first) == 0) ++first;
        while (last >= first && grey(last) == 0) --last;
        if (first > last) continue;
        if (glyph.runs.empty() || first < glyph.first_column) glyph.first_column = first;
        glyph.end_column = std::max(glyph.end_column, last + 1);
        glyph.runs.push_back({row, first, last - first + 1, glyph.weights.size()});
        for (int column = first; column <= last; ++column)
            glyph.weights.insert(glyph.weights.end(), bytes_per_pixel, static_cast<std::int16_t>(grey(column) * 256 / 255));
        std::size_t const partial = static_cast<std::size_t>(last - first + 1) * bytes_per_pixel % blend_block_bytes;
        std::size_t const zeros = (partial == 0 ? 0 : blend_block_bytes - partial) + blend_block_bytes;
        glyph.weights.insert(glyph.weights.end(), zeros, 0);
    }
    return glyph;
}

common::Result<Coverage> render_glyph(FT_Face face, FT_UInt index, double em, int cell_size) {
    if (FT_Error err = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
        return common::Error{ft_failure("FT_Load_Glyph", err)};
    FT_GlyphSlot const slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return common::Error{"glyph " + std::to_string(index) + " of the face is not an outline"};
    // Scaled here from font units to 26.6 pixels, not through a FreeType size: some TrueType faces make
    // FreeType round the em to whole pixels, and the em keeps its fraction (24.19 px for size 30).
    auto const fixed_16_16 = [](double value) { return static_cast<FT_Fixed>(std::lround(value * 65536.0)); };
    FT_Fixed const scale = fixed_16_16(em * 64.0 / face->units_per_EM);
    FT_Matrix const matrix{scale, 0, 0, scale};
    FT_Outline_Transform(&slot->outline, &matrix);
    // Baseline one em below the cell top, and the cell top on y = 0, so pixel rows are cell rows.
    FT_Outline_Translate(&slot->outline, 0, -std::lround(em * 64.0));
    if (FT_Error err = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        return common::Error{ft_failure("FT_Render_Glyph", err)};
    return cut_to_cell(slot->bitmap, slot->bitmap_left, slot->bitmap_top, cell_size);
}

}  // namespace

std::string ft_failure(char const* call, FT_Error err) {
    return std::string{call} + " failed, error " + std::to_string(err);
}

// A character the face lacks is drawn with the face's U+FFFD (or its missing-glyph box if it lacks that too).
Character look_up_character(Face& face, char32_t code) {
    bool const ascii = code < ascii_end;
    FT_UInt index = FT_Get_Char_Index(face.face.get(), code);
    if (index == 0) index = FT_Get_Char_Index(face.face.get(), 0xFFFD);
    if (ascii) face.ascii_index[code] = index;
    return {code, index};
}

common::Result<FT_Fixed> look_up_advance(Face& face, FT_UInt index) {
    FT_Fixed* known = index < face.advance.size() ? &face.advance[index] : nullptr;
    FT_Fixed advance = 0;
    if (FT_Error err = FT_Get_Advance(face.face.get(), index, FT_LOAD_NO_SCALE, &advance))
        return common::Error{ft_failure("FT_Get_Advance", err)};
    if (known) *known = advance;
    return advance;
}

// Pairs of ASCII characters, the text's usual ones, are kept in a table by their codes; the rest by glyph.
common::Result<FT_Pos> look_up_kerning(Face& face, Character left, Character right) {
    if (left.code < ascii_end && right.code < ascii_end) {
        if (face.ascii_kerning.empty()) face.ascii_kerning.assign(ascii_end * ascii_end, Face::unknown_kerning);
        std::int32_t& known = face.ascii_kerning[left.code * ascii_end + right.code];
        if (known != Face::unknown_kerning) return known;
        common::Result<FT_Pos> kerning = face_kerning(face, left.index, right.index);
        // Kernings are font units, far inside 32 bits; one that is not is asked for every time.
        if (kerning.ok() && kerning.value() > Face::unknown_kerning && kerning.value() <= INT32_MAX)
            known = static_cast<std::int32_t>(kerning.value());
        return kerning;
    }
    std::uint64_t const pair = std::uint64_t{left.index} << 32 | right.index;
    if (auto known = face.kerning.find(pair); known != face.kerning.end()) return known->second;
    common::Result<FT_Pos> kerning = face_kerning(face, left.index, right.index);
    if (kerning.ok()) face.kerning.emplace(pair, kerning.value());
    return kerning;
}

// Rendering is deterministic, so a glyph drawn again at the same size reuses its pixels.
common::Result<Coverage const*> render_and_keep(Face& face, FT_UInt index, double size) {
    auto sized = std::find_if(face.glyphs.begin(), face.glyphs.end(),
                              [size](Face::SizedGlyphs const& glyphs) { return glyphs.size == size; });
    if (sized == face.glyphs.end()) sized = face.glyphs.insert(sized, {size, {}});
    if (index >= sized->by_index.size()) sized->by_index.resize(std::max<std::size_t>(index + 1, face.advance.size()));
    std::unique_ptr<Coverage const>& cached = sized->by_index[index];
    if (!cached) {
        common::Result<Coverage> rendered = render_glyph(face.face.get(), index, em_of(size), cell_rows(size));
        if (!rendered.ok()) return rendered.error();
        cached = std::make_unique<Coverage const>(std::move(rendered).value());
    }
    return cached.get();
}

std::size_t run_bytes(Coverage const& glyph, std::size_t run) {
    std::size_t const end = run + 1 < glyph.runs.size() ? glyph.runs[run + 1].first_weight : glyph.weights.size();
    return end - glyph.runs[run].first_weight;
}

}  // namespace glyphs

}  // namespace picture
