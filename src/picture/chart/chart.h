#pragma once
// The graph in the chart region: link lines, node marks and, on top, the loops in palette colours.
// Painter's model: every request covers what was drawn before it, so the drawing order is the look.

#include "common/result.h"
#include "picture/chart/cover.h"
#include "picture/chart/items.h"
#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"
#include "picture/text/fonts.h"

namespace picture {

// Draws the chart's items in the painter's order, as far as cover says they show. Stops at the first
// failure, which only a label can have: its text could not be drawn.
common::Status draw_chart(Canvas& chart, Fonts& fonts, ChartItems const& items, Cover const& cover);

// One item: a line, a disc of radius 30, or the label of a node, its id, over its disc; of a label, what
// lies within, and maybe more.
common::Status draw_item(Canvas& canvas, Fonts& fonts, ChartItems const& items, ChartItem const& item,
                         PixelBox const& within = every_pixel);

}  // namespace picture
