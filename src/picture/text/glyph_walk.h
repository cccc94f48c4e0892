#pragma once
// The walk of a text's characters that every drawing of text takes, so that each asks FreeType the same
// things in the same order and fails where the others fail. Internal to the text drawing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "common/utf8.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"
#include "picture/text/glyph_cache.h"
#include "picture/text/metrics.h"

namespace picture::glyphs {

// What a walk through a text's glyphs does after the one it is at.
enum class Next { glyph, stop };

// Calls visit(character, pen, at) for each character of text, at its offset in text, with the pen in
// font units from the text's start already moved by the kerning with the character before. A failure
// from visit or FreeType ends the walk with it, and Next::stop from visit ends it there. Returns the pen
// where the walk ended: past the whole text, the advance of all of it.
template <class Visit>
common::Result<std::int64_t> walk_glyphs(Face& face, std::string_view text, Visit&& visit) {
    std::int64_t pen = 0;
    Character previous;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t const at = offset;
        Character const current = character(face, common::next_code_point(text, offset));
        if (at != 0) {
            common::Result<FT_Pos> const kerning = kerning_of(face, previous, current);
            if (!kerning.ok()) return kerning.error();
            pen += kerning.value();
        }
        common::Result<Next> const step = visit(current, pen, at);
        if (!step.ok()) return step.error();
        if (step.value() == Next::stop) break;
        common::Result<FT_Fixed> const advance = advance_of(face, current.index);
        if (!advance.ok()) return advance.error();
        pen += advance.value();
        previous = current;
    }
    return pen;
}

// Where the glyph cells of a text of one size fall, its box's top-left corner given: the face, the cells'
// size and top row, and each cell's left column from the pen.
struct TextCells {
    Face& face;
    double em_per_unit;
    int size;
    std::int64_t top;
    int left;  // the box's

    std::int64_t left_at(std::int64_t pen) const {
        return static_cast<std::int64_t>(std::trunc(static_cast<double>(left) + static_cast<double>(pen) * em_per_unit));
    }
};

// Looks up the face of the style for text of that size.
inline common::Result<TextCells> text_cells(Fonts& fonts, FontStyle style, double size, PixelPoint top_left) {
    common::Result<Face*> found = fonts.face_at_size(style, size);
    if (!found.ok()) return found.error();
    Face& face = *found.value();
    return TextCells{face, em_of(size) / face.face->units_per_EM, cell_rows(size),
                     std::int64_t{top_left.row} - cell_rise(size), top_left.column};
}

}  // namespace picture::glyphs
