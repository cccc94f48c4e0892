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
#include <optional>
#include <string>
#include <unordered_map>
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
    // The coverage of one glyph, cut to its cell, row by row from its first to its last covered pixel. A
    // pixel's weight is floor(coverage x 256), coverage being grey / 255, written once for each of its
    // three bytes: the byte then moves by floor((colour - byte) x weight / 256) toward the colour, so 0
    // leaves it and 256 (full coverage, the only grey level of at least 255 / 256) sets it outright. One
    // rule for every byte, with nothing to decide per pixel, lets the compiler blend many bytes at once;
    // each row's weights run on with zeros to a whole number of such blocks.
    static constexpr std::size_t block_bytes = 16;
    struct Coverage {
        struct Row {
            int row = 0;  // cell row and column of its first covered pixel
            int column = 0;
            int length = 0;  // pixels
            std::size_t first_weight = 0;
        };
        std::vector<Row> rows;
        std::vector<std::int16_t> weights;  // three per pixel, then the zeros of the last block
    };
    struct Face {
        FtFace face;
        struct SizedGlyphs {
            double size = 0.0;
            std::vector<std::unique_ptr<Coverage>> by_index;  // rendered on first use
        };
        std::vector<SizedGlyphs> glyphs;  // one entry per text size drawn: a picture has two
        // What laying out a text asks of FreeType, kept: every label and line asks it again.
        std::array<FT_UInt, 128> ascii_index{};        // 0 until looked up
        std::vector<FT_Fixed> advance;                   // by glyph index, font units; unknown_advance until asked
        std::unordered_map<std::uint64_t, FT_Pos> kerning;  // by (left index << 32 | right index), font units
    };
    static constexpr FT_Fixed unknown_advance = std::numeric_limits<FT_Fixed>::min();

    std::optional<SansSerifFaces> files;  // both styles' files, found together on first use
    FtLibrary library;  // declared before the faces so that it outlives them
    std::array<std::optional<common::Result<Face>>, 2> faces;  // by style, once looked up
    Rgb colour;                              // of the text last drawn,
    std::vector<std::int16_t> colour_bytes;  // and its bytes, one by one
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
    Face opened{std::move(face), {}, {}, {}, {}};
    opened.advance.assign(static_cast<std::size_t>(std::max<FT_Long>(raw->num_glyphs, 0)), Fonts::State::unknown_advance);
    return opened;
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
FT_UInt glyph_index(Face& face, char32_t code) {
    bool const ascii = code < face.ascii_index.size();
    if (ascii && face.ascii_index[code] != 0) return face.ascii_index[code];
    FT_UInt index = FT_Get_Char_Index(face.face.get(), code);
    if (index == 0) index = FT_Get_Char_Index(face.face.get(), 0xFFFD);
    if (ascii) face.ascii_index[code] = index;
    return index;
}

common::Result<FT_Fixed> advance_of(Face& face, FT_UInt index) {
    FT_Fixed* known = index < face.advance.size() ? &face.advance[index] : nullptr;
    if (known && *known != Fonts::State::unknown_advance) return *known;
    FT_Fixed advance = 0;
    if (FT_Error err = FT_Get_Advance(face.face.get(), index, FT_LOAD_NO_SCALE, &advance))
        return common::Error{ft_failure("FT_Get_Advance", err)};
    if (known) *known = advance;
    return advance;
}

common::Result<FT_Pos> kerning_of(Face& face, FT_UInt left, FT_UInt right) {
    std::uint64_t const pair = std::uint64_t{left} << 32 | right;
    if (auto known = face.kerning.find(pair); known != face.kerning.end()) return known->second;
    FT_Vector kerning{};
    if (FT_Error err = FT_Get_Kerning(face.face.get(), left, right, FT_KERNING_UNSCALED, &kerning))
        return common::Error{ft_failure("FT_Get_Kerning", err)};
    face.kerning.emplace(pair, kerning.x);
    return kerning.x;
}

// Calls visit(glyph index, pen) for each character, the pen in font units from the text's start,
// already moved by the kerning with the character before. Returns the advance of the whole text.
template <class Visit>
common::Result<std::int64_t> walk_glyphs(Face& face, std::string_view text, Visit&& visit) {
    std::int64_t pen = 0;
    FT_UInt previous = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        bool const first = offset == 0;
        FT_UInt const index = glyph_index(face, next_code_point(text, offset));
        if (!first) {
            common::Result<FT_Pos> const kerning = kerning_of(face, previous, index);
            if (!kerning.ok()) return kerning.error();
            pen += kerning.value();
        }
        common::Status status = visit(index, pen);
        if (!status.ok()) return status.error();
        common::Result<FT_Fixed> const advance = advance_of(face, index);
        if (!advance.ok()) return advance.error();
        pen += advance.value();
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
    for (int row = first_row; row < end_row; ++row) {
        std::uint8_t const* const bitmap_row = bitmap.buffer + static_cast<std::ptrdiff_t>(row - top) * bitmap.pitch;
        auto const grey = [&](int column) { return bitmap_row[column - bitmap_left]; };
        int first = first_column;
        int last = end_column - 1;
        while (first <= last && grey(first) == 0) ++first;
        while (last >= first && grey(last) == 0) --last;
        if (first > last) continue;
        glyph.rows.push_back({row, first, last - first + 1, glyph.weights.size()});
        for (int column = first; column <= last; ++column)
            glyph.weights.insert(glyph.weights.end(), 3, static_cast<std::int16_t>(grey(column) * 256 / 255));
        std::size_t const partial = static_cast<std::size_t>(last - first + 1) * 3 % Fonts::State::block_bytes;
        if (partial != 0) glyph.weights.insert(glyph.weights.end(), Fonts::State::block_bytes - partial, 0);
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
    auto sized = std::find_if(face.glyphs.begin(), face.glyphs.end(),
                              [size](Face::SizedGlyphs const& glyphs) { return glyphs.size == size; });
    if (sized == face.glyphs.end()) sized = face.glyphs.insert(sized, {size, {}});
    if (index >= sized->by_index.size()) sized->by_index.resize(std::max<std::size_t>(index + 1, face.advance.size()));
    std::unique_ptr<Coverage>& cached = sized->by_index[index];
    if (!cached) {
        common::Result<Coverage> rendered = render_glyph(face.face.get(), index, em, cell_size);
        if (!rendered.ok()) return rendered.error();
        cached = std::make_unique<Coverage>(std::move(rendered).value());
    }
    return cached.get();
}

// The colour's bytes, red, green, blue, red, ..., as many as a cell row and its last block take.
std::vector<std::int16_t> const& colour_bytes(Fonts::State& state, Rgb colour, int cell_size) {
    std::size_t const bytes = static_cast<std::size_t>(cell_size) * 3 + Fonts::State::block_bytes;
    if (colour != state.colour || state.colour_bytes.size() < bytes) {
        state.colour = colour;
        state.colour_bytes.resize(std::max(bytes, state.colour_bytes.size()));
        for (std::size_t i = 0; i < state.colour_bytes.size(); ++i)
            state.colour_bytes[i] = i % 3 == 0 ? colour.r : i % 3 == 1 ? colour.g : colour.b;
    }
    return state.colour_bytes;
}

// Moves bytes toward the target by their weights; >> on a negative int floors since C++20, so the step
// is rounded down in both directions.
void blend_bytes(std::uint8_t* __restrict pixels, std::int16_t const* __restrict target,
                 std::int16_t const* __restrict weights, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = static_cast<std::uint8_t>(pixels[i] + (((target[i] - pixels[i]) * weights[i]) >> 8));
}

// Blends the bytes of the pixels [first, end) of one glyph row, whose first covered pixel is at start.
// Where the row is not cut on the left, it goes on in whole blocks as long as they stay left of limit:
// what lies past end there is either hidden or the row's padding, whose weight of 0 changes nothing.
void blend_row(Canvas& canvas, Coverage const& glyph, Coverage::Row const& covered, std::int64_t row,
               std::int64_t start, std::int64_t first, std::int64_t end, std::int64_t limit,
               std::vector<std::int16_t> const& colour) {
    constexpr std::size_t block = Fonts::State::block_bytes;
    std::uint8_t* const pixels = canvas.pixel(static_cast<int>(first), static_cast<int>(row));
    std::int16_t const* const weights =
        glyph.weights.data() + covered.first_weight + static_cast<std::size_t>(first - start) * 3;
    auto const bytes = static_cast<std::size_t>(end - first) * 3;
    std::size_t const whole = (bytes + block - 1) / block * block;
    bool const whole_blocks = first == start && first * 3 + static_cast<std::int64_t>(whole) <= limit * 3;
    blend_bytes(pixels, colour.data(), weights, whole_blocks ? whole : bytes);
}

// Columns [low, high] of the hidden disc on a row, or nothing when the row misses it.
bool hidden_columns(HiddenDisc const* hidden, std::int64_t row, std::int64_t& low, std::int64_t& high) {
    if (!hidden) return false;
    std::int64_t const dy = row - hidden->centre.row;
    std::int64_t const room = std::int64_t{hidden->radius} * hidden->radius - dy * dy;
    if (room < 0) return false;
    auto half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
    while (half * half > room) --half;
    while ((half + 1) * (half + 1) <= room) ++half;
    low = hidden->centre.column - half;
    high = hidden->centre.column + half;
    return true;
}

void blend_glyph(Canvas& canvas, Coverage const& glyph, std::int64_t cell_left, std::int64_t cell_top,
                 std::vector<std::int16_t> const& colour, HiddenDisc const* hidden) {
    std::int64_t const width = canvas.width();
    for (Coverage::Row const& covered : glyph.rows) {
        std::int64_t const row = cell_top + covered.row;
        if (row < canvas.first_row() || row >= canvas.end_row()) continue;
        std::int64_t const start = cell_left + covered.column;
        std::int64_t const first = std::max<std::int64_t>(start, 0);
        std::int64_t const end = std::min<std::int64_t>(start + covered.length, width);
        if (first >= end) continue;
        std::int64_t low = 0;
        std::int64_t high = 0;
        if (!hidden_columns(hidden, row, low, high) || high < first || low >= end) {
            blend_row(canvas, glyph, covered, row, start, first, end, width, colour);
            continue;
        }
        // Left of the disc, blocks may run on into it but not past it when the row goes on beyond.
        bool const right_part = high + 1 < end;
        if (first < low) blend_row(canvas, glyph, covered, row, start, first, low, right_part ? high + 1 : width, colour);
        if (right_part) blend_row(canvas, glyph, covered, row, start, high + 1, end, width, colour);
    }
}

bool cell_touches_canvas(Canvas const& canvas, std::int64_t cell_left, std::int64_t cell_top, int cell_size) {
    return cell_left + cell_size > 0 && cell_left < std::int64_t{canvas.width()} &&
           cell_top + cell_size > canvas.first_row() && cell_top < canvas.end_row();
}

// The face of a style, for text of a size that its arithmetic can take.
common::Result<Face*> face_at_size(Fonts& fonts, FontStyle style, double size) {
    // A cell is size x size pixels; far beyond any label, and small enough that its arithmetic cannot overflow.
    constexpr double max_size = 4096.0;
    if (!(size >= 1.0 && size <= max_size))
        return common::Error{"text size " + std::to_string(size) + " is out of range"};
    return face_for(fonts.state(), style);
}

}  // namespace

common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, HiddenDisc const* hidden) {
    common::Result<Face*> found = face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    double const em = em_of(size);
    double const em_per_unit = em / face.face->units_per_EM;
    int const cell_size = cell_rows(size);
    std::int64_t const cell_top = std::int64_t{top_left.row} - cell_rise(size);
    std::vector<std::int16_t> const& colour_row = colour_bytes(fonts.state(), colour, cell_size);
    auto const draw_glyph = [&](FT_UInt index, std::int64_t pen) -> common::Status {
        auto const cell_left = static_cast<std::int64_t>(std::trunc(top_left.column + pen * em_per_unit));
        if (!cell_touches_canvas(canvas, cell_left, cell_top, cell_size)) return common::success();
        common::Result<Coverage const*> glyph = cached_glyph(face, index, size, em, cell_size);
        if (!glyph.ok()) return glyph.error();
        blend_glyph(canvas, *glyph.value(), cell_left, cell_top, colour_row, hidden);
        return common::success();
    };
    common::Result<std::int64_t> walked = walk_glyphs(face, text, draw_glyph);
    if (!walked.ok()) return walked.error();
    return common::success();
}

common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size) {
    common::Result<Face*> found = face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> advance =
        walk_glyphs(face, text, [](FT_UInt, std::int64_t) { return common::success(); });
    if (!advance.ok()) return advance.error();
    double const em = em_of(size);
    return TextBox{static_cast<int>(std::trunc(advance.value() * (em / face.face->units_per_EM))), static_cast<int>(em)};
}

common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size) {
    common::Result<Face*> found = face_at_size(fonts, style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    common::Result<std::int64_t> walked = walk_glyphs(face, sample, [&](FT_UInt index, std::int64_t) -> common::Status {
        common::Result<Coverage const*> glyph = cached_glyph(face, index, size, em_of(size), cell_rows(size));
        if (!glyph.ok()) return glyph.error();
        return common::success();
    });
    if (!walked.ok()) return walked.error();
    return common::success();
}

common::Status draw_loop_list_line(Canvas& canvas, Fonts& fonts, std::size_t k, std::string_view line) {
    constexpr std::size_t last_line = (std::numeric_limits<int>::max() - loop_list_first_row) / loop_list_pitch;
    if (k > last_line) return common::Error{"loop list line " + std::to_string(k) + " lies below any picture"};
    int const row = loop_list_first_row + loop_list_pitch * static_cast<int>(k);
    return draw_text_at(canvas, fonts, line, FontStyle::normal, loop_list_size, text_colour, {loop_list_column, row});
}

}  // namespace picture
