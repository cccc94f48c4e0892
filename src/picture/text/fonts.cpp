/*
 * Opens the normal and bold faces on demand and lends them out by pointer, together with a buffer
 * of repeated colour bytes for blending glyph rows. A request passes the size check, then its
 * style's slot; only an empty slot leads on to the font lookup and FreeType. The slot keeps a
 * failure as well as a face, so neither is tried twice.
 */
#include "picture/text/fonts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "picture/text/glyph_cache.h"

namespace picture {

namespace {

using FtLibrary = std::unique_ptr<FT_LibraryRec_, common::CFree<FT_Done_FreeType>>;

}  // namespace

struct Fonts::Faces {
    std::optional<SansSerifFaces> files;  // both styles' files, found together on first use
    FtLibrary library;  // declared before the faces so that it outlives them
    std::array<std::optional<common::Result<Face>>, 2> by_style;  // once looked up

    common::Result<Face> open(FontStyle style) {
        if (!files) files.emplace(find_sans_serif_faces());
        common::Result<FaceFile> const& file = files->of(style);
        if (!file.ok()) return file.error();
        if (!library) {
            FT_Library raw = nullptr;
            if (FT_Error err = FT_Init_FreeType(&raw)) return common::Error{glyphs::ft_failure("FT_Init_FreeType", err)};
            library.reset(raw);
        }
        std::string const& path = file.value().path;
        FT_Face raw = nullptr;
        if (FT_Error err = FT_New_Face(library.get(), path.c_str(), file.value().index, &raw))
            return common::Error{glyphs::ft_failure("FT_New_Face", err) + " for " + path};
        // Owned from here on, so the return below releases the face too.
        FtFace face{raw};
        if (!FT_IS_SCALABLE(raw)) return common::Error{path + " holds no outline face"};
        Face opened{std::move(face), {}, {}, {}, {}, {}, {}};
        // Zero is a valid advance, hence the marker; look_up_advance keeps only indexes inside
        // this table.
        opened.advance.assign(static_cast<std::size_t>(std::max<FT_Long>(raw->num_glyphs, 0)), Face::unknown_advance);
        return opened;
    }
};

Fonts::Fonts() : m_faces(std::make_unique<Faces>()) {}
Fonts::~Fonts() = default;

common::Result<Face*> Fonts::face(FontStyle style) {
    std::optional<common::Result<Face>>& slot = m_faces->by_style[style == FontStyle::bold ? 1 : 0];
    if (!slot) slot.emplace(m_faces->open(style));
    if (!slot->ok()) return slot->error();
    // Points into the slot, which is never refilled, so it holds as long as this Fonts does.
    return &slot->value();
}

common::Result<Face*> Fonts::face_at_size(FontStyle style, double size) {
    // A cell is size x size pixels; far beyond any label, and small enough that its arithmetic cannot overflow.
    constexpr double max_size = 4096.0;
    // Negated so that NaN, which fails both comparisons, is refused as well.
    if (!(size >= 1.0 && size <= max_size))
        return common::Error{"text size " + std::to_string(size) + " is out of range"};
    return face(style);
}

std::vector<std::int16_t> const& Fonts::colour_bytes(Rgb colour, int cell_size) {
    // A row's zeros take at most 15 + 16 bytes, so two blocks cover them: a cell of 30 needs 90 +
    // 32 = 122.
    std::size_t const bytes = static_cast<std::size_t>(cell_size) * bytes_per_pixel + 2 * blend_block_bytes;
    if (colour != m_colour || m_colour_bytes.size() < bytes) {
        m_colour = colour;
        // Never shrinks, so alternating sizes in one colour cause no refill; a new colour
        // overwrites what earlier callers were handed.
        m_colour_bytes.resize(std::max(bytes, m_colour_bytes.size()));
        std::uint8_t const channels[bytes_per_pixel] = {colour.r, colour.g, colour.b};
        for (std::size_t i = 0; i < m_colour_bytes.size(); ++i) m_colour_bytes[i] = channels[i % bytes_per_pixel];
    }
    return m_colour_bytes;
}

}  // namespace picture
