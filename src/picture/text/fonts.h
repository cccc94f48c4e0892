#pragma once
// The faces of "sans-serif" that the picture's text is drawn in, with what drawing it keeps of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/text/font_lookup.h"

namespace picture {

struct Face;  // glyph_cache.h

// Both styles of "sans-serif", looked up together when text is first drawn, and the glyphs rendered
// from them. draw_image makes one and passes it down. A failed lookup is kept: every later use of
// that style fails with the same message.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(Fonts const&) = delete;
    Fonts& operator=(Fonts const&) = delete;

    common::Result<Face*> face(FontStyle style);
    // The same, for text of a size that the drawing's arithmetic can take.
    common::Result<Face*> face_at_size(FontStyle style, double size);

    // The colour's bytes, red, green, blue, red, ..., as many as a glyph row of a cell of cell_size
    // pixels and its zeros take; kept, as most text is drawn in one colour.
    std::vector<std::int16_t> const& colour_bytes(Rgb colour, int cell_size);

private:
    struct Faces;
    std::unique_ptr<Faces> m_faces;
    Rgb m_colour;
    std::vector<std::int16_t> m_colour_bytes;
};

}  // namespace picture
