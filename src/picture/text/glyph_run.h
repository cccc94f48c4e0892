#pragma once
// One row of a glyph on the canvas, as drawing text blends it.

#include <cstdint>

#include "picture/paint/geometry.h"

namespace picture {

// The pixels of a span that one row of a glyph blends, by weights that the glyph cache of the Fonts it
// was made with keeps: bytes of them are blended, whole blocks past the span only where that changes
// nothing. The weights stay where they are for as long as that Fonts lives, and no longer.
struct GlyphRun {
    Span span;
    std::uint32_t bytes = 0;
    std::int16_t const* weights = nullptr;
};

}  // namespace picture
