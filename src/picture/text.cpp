#include "picture/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/c_free.h"

namespace picture {

namespace {

using common::CFree;
using FtLibrary = std::unique_ptr<FT_LibraryRec_, CFree<FT_Done_FreeType>>;
using FtFace = std::unique_ptr<FT_FaceRec_, CFree<FT_Done_Face>>;

std::string ft_failure(char const* call, FT_Error err) {
    return std::string{call} + " failed, error " + std::to_string(err);
}

}  // namespace

struct Fonts::State {
    // Grey levels of one glyph already cut to its cell; (left, top) is its first pixel in the cell.
    struct Coverage {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> grey;
    };
    struct Face {
        FtFace face;
        std::map<std::pair<double, FT_UInt>, Coverage> glyphs;  // by text size and glyph index
    };

    std::optional<SansSerifFaces> files;  // both styles' files, found together on first use
    FtLibrary library;  // declared before the faces so that it outlives them
    std::array<std::optional<common::Result<Face>>, 2> faces;  // by style, once looked up
};

Fonts::Fonts() : m_state(std::make_unique<State>()) {}
Fonts::~Fonts() = default;

namespace {

using Face = Fonts::State::Face;
using Coverage = Fonts::State::Coverage;

common::Result<Face> open_face(Fonts::State& state, FontStyle style) {
    if (!state.files) state.files.emplace(find_sans_serif_faces());
    common::Result<FaceFile> const& file = state.files->of(style);
    if (!file.ok()) return file.error();
    if (!state.library) {
        FT_Library raw = nullptr;
        if (FT_Error err = FT_Init_FreeType(&raw)) return common::Error{ft_failure("FT_Init_FreeType", err)};
        state.library.reset(raw);
    }
    std::string const& path = file.value().path;
    FT_Face raw = nullptr;
    if (FT_Error err = FT_New_Face(state.library.get(), path.c_str(), file.value().index, &raw))
        return common::Error{ft_failure("FT_New_Face", err) + " for " + path};
    FtFace face{raw};
    if (!FT_IS_SCALABLE(raw)) return common::Error{path + " holds no outline face"};
    return Face{std::move(face), {}};
}

// The face of a style, opened on first use; a failure is kept and given to every later request.
common::Result<Face*> face_for(Fonts::State& state, FontStyle style) {
    std::optional<common::Result<Face>>& slot = state.faces[style == FontStyle::bold ? 1 : 0];
    if (!slot) slot.emplace(open_face(state, style));
    if (!slot->ok()) return slot->error();
    return &slot->value();
}

// The code point starting at offset, which moves past it. The text is meant to be valid UTF-8; a
// malformed byte reads as U+FFFD and nothing past the end is touched.
char32_t next_code_point(std::string_view text, std::size_t& offset) {
    constexpr char32_t replacement = 0xFFFD;
    auto const lead = static_cast<unsigned char>(text[offset]);
    int length = 0;
    if (lead < 0x80) length = 1;
    else if ((lead & 0xE0) == 0xC0) length = 2;
    else if ((lead & 0xF0) == 0xE0) length = 3;
    else if ((lead & 0xF8) == 0xF0) length = 4;
    if (length == 0 || text.size() - offset < static_cast<std::size_t>(length)) {
        ++offset;
        return replacement;
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto const next = static_cast<unsigned char>(text[offset + i]);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return replacement;
        }
        code = code << 6 | (next & 0x3F);
    }
    offset += length;
    return code;
}

// A character the face lacks is drawn with the face's U+FFFD (or its missing-glyph box if it lacks that too).
FT_UInt glyph_index(FT_Face face, char32_t code) {
    FT_UInt const index = FT_Get_Char_Index(face, code);
    return index != 0 ? index : FT_Get_Char_Index(face, 0xFFFD);
}

// Calls visit(glyph index, pen) for each character, the pen in font units from the text's start,
// already moved by the kerning with the character before. Returns the advance of the whole text.
template <class Visit>
common::Result<std::int64_t> walk_glyphs(FT_Face face, std::string_view text, Visit&& visit) {
    std::int64_t pen = 0;
    FT_UInt previous = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        bool const first = offset == 0;
        FT_UInt const index = glyph_index(face, next_code_point(text, offset));
        if (!first) {
            FT_Vector kerning{};
            if (FT_Error err = FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &kerning))
                return common::Error{ft_failure("FT_Get_Kerning", err)};
            pen += kerning.x;
        }
        common::Status status = visit(index, pen);
        if (!status.ok()) return status.error();
        FT_Fixed advance = 0;
        if (FT_Error err = FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance))
            return common::Error{ft_failure("FT_Get_Advance", err)};
        pen += advance;
        previous = index;
    }
    return pen;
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
    if (first_row >= end_row || first_column >= end_column) return glyph;
    glyph = {first_column, first_row, end_column - first_column, end_row - first_row, {}};
    glyph.grey.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
    for (int row = first_row; row < end_row; ++row) {
        std::uint8_t const* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row - top) * bitmap.pitch +
                                     (first_column - bitmap_left);
        std::copy_n(source, glyph.width, glyph.grey.begin() + static_cast<std::ptrdiff_t>(row - first_row) * glyph.width);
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

// Rendering is deterministic, so a glyph drawn again at the same size reuses its pixels.
common::Result<Coverage const*> cached_glyph(Face& face, FT_UInt index, double size, double em, int cell_size) {
    auto const key = std::make_pair(size, index);
    auto found = face.glyphs.find(key);
    if (found == face.glyphs.end()) {
        common::Result<Coverage> rendered = render_glyph(face.face.get(), index, em, cell_size);
        if (!rendered.ok()) return rendered.error();
        found = face.glyphs.emplace(key, std::move(rendered).value()).first;
    }
    return &found->second;
}

void blend_pixel(std::uint8_t* pixel, std::uint8_t grey, Rgb colour) {
    if (grey == 0) return;
    // Coverage grey / 255 of at least 255 / 256 paints the colour outright.
    if (grey * 256 >= 255 * 255) {
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        return;
    }
    int const weight = grey * 256 / 255;  // floor(coverage x 256), exact in integers
    // The step is rounded down, also when it is negative; >> on a negative int floors since C++20.
    auto const toward = [weight](std::uint8_t old, std::uint8_t target) {
        return static_cast<std::uint8_t>(old + (((target - old) * weight) >> 8));
    };
    pixel[0] = toward(pixel[0], colour.r);
    pixel[1] = toward(pixel[1], colour.g);
    pixel[2] = toward(pixel[2], colour.b);
}

void blend_glyph(Canvas& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top, Rgb colour) {
    std::int64_t const left = cell_left + glyph.left;
    std::int64_t const top = cell_top + glyph.top;
    std::int64_t const first_column = std::max<std::int64_t>(left, 0);
    std::int64_t const last_column = std::min<std::int64_t>(left + glyph.width, canvas.width()) - 1;
    std::int64_t const first_row = std::max<std::int64_t>(top, canvas.first_row());
    std::int64_t const last_row = std::min<std::int64_t>(top + glyph.height, canvas.end_row()) - 1;
    if (first_column > last_column || first_row > last_row) return;
    for (std::int64_t row = first_row; row <= last_row; ++row) {
        std::uint8_t const* source = glyph.grey.data() + (row - top) * glyph.width + (first_column - left);
        std::uint8_t* target = canvas.pixel(static_cast<int>(first_column), static_cast<int>(row));
        for (std::int64_t column = first_column; column <= last_column; ++column, ++source, target += 3)
            blend_pixel(target, *source, colour);
    }
}

bool cell_touches_canvas(Canvas const& canvas, std::int64_t cell_left, std::int64_t cell_top, int cell_size) {
    return cell_left + cell_size > 0 && cell_left < std::int64_t{canvas.width()} &&
           cell_top + cell_size > canvas.first_row() && cell_top < canvas.end_row();
}

common::Status check_size(double size) {
    // A cell is size x size pixels; far beyond any label, and small enough that its arithmetic cannot overflow.
    constexpr double max_size = 4096.0;
    if (size >= 1.0 && size <= max_size) return common::success();
    return common::Error{"text size " + std::to_string(size) + " is out of range"};
}

}  // namespace

common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left) {
    if (common::Status checked = check_size(size); !checked.ok()) return checked;
    common::Result<Face*> found = face_for(fonts.state(), style);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    double const em = em_of(size);
    double const em_per_unit = em / face.face->units_per_EM;
    int const cell_size = cell_rows(size);
    std::int64_t const cell_top = std::int64_t{top_left.row} - cell_rise(size);
    auto const draw_glyph = [&](FT_UInt index, std::int64_t pen) -> common::Status {
        auto const cell_left = static_cast<std::int64_t>(std::trunc(top_left.column + pen * em_per_unit));
        if (!cell_touches_canvas(canvas, cell_left, cell_top, cell_size)) return common::success();
        common::Result<Coverage const*> glyph = cached_glyph(face, index, size, em, cell_size);
        if (!glyph.ok()) return glyph.error();
        blend_glyph(canvas, *glyph.value(), cell_left, cell_top, colour);
        return common::success();
    };
    common::Result<std::int64_t> walked = walk_glyphs(face.face.get(), text, draw_glyph);
    if (!walked.ok()) return walked.error();
    return common::success();
}

common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size) {
    if (common::Status checked = check_size(size); !checked.ok()) return checked.error();
    common::Result<Face*> found = face_for(fonts.state(), style);
    if (!found.ok()) return found.error();
    FT_Face const face = found.value()->face.get();
    common::Result<std::int64_t> advance =
        walk_glyphs(face, text, [](FT_UInt, std::int64_t) { return common::success(); });
    if (!advance.ok()) return advance.error();
    double const em = em_of(size);
    return TextBox{static_cast<int>(std::trunc(advance.value() * (em / face->units_per_EM))), static_cast<int>(em)};
}

common::Status draw_loop_list_line(Canvas& canvas, Fonts& fonts, std::size_t k, std::string_view line) {
    constexpr std::size_t last_line = (std::numeric_limits<int>::max() - loop_list_first_row) / loop_list_pitch;
    if (k > last_line) return common::Error{"loop list line " + std::to_string(k) + " lies below any picture"};
    int const row = loop_list_first_row + loop_list_pitch * static_cast<int>(k);
    return draw_text_at(canvas, fonts, line, FontStyle::normal, loop_list_size, text_colour, {loop_list_column, row});
}

}  // namespace picture
