#pragma once
// What of a label a cover lets show.

#include <span>

#include "picture/text/text.h"

namespace picture {

// What to draw of a label: nothing, what lies within a part of the chart (all of it, by the plain
// rule), or the runs of it that a plan keeps, as far as they show.
struct LabelCover {
    enum class Draw { nothing, within, runs };
    Draw draw = Draw::within;
    PixelBox within = every_pixel;
    std::span<TextRun const> runs;
};

}  // namespace picture
