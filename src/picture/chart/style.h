#pragma once
// How the picture looks: its colours, the widths of lines, the size of the node discs, and the node
// labels' size and place.

#include <cstdint>

#include "picture/paint/canvas.h"
#include "picture/text/font_lookup.h"

namespace picture {

inline constexpr Rgb background_colour{38, 38, 36};
inline constexpr Rgb mark_colour{72, 72, 68};
inline constexpr Rgb text_colour{250, 249, 245};

inline constexpr int link_width = 4;
inline constexpr int segment_width = 5;
inline constexpr int disc_radius = 30;

inline constexpr double label_size = 40.0;
inline constexpr FontStyle label_style = FontStyle::bold;
inline constexpr int label_offset = -10;  // the label's box starts up and left of the node's pixel

// Colour k of the loop palette for n loops: from (89, 79, 66) at k = 0 to (217, 119, 87) at
// k = n - 1, growing on past it with each channel held at 255.
Rgb loop_colour(std::uint64_t k, std::uint64_t n);

}  // namespace picture
