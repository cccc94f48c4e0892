#pragma once
// The graph in the chart region: link lines, node marks and, on top, the loops in palette colours.
// Painter's model: every request covers what was drawn before it, so the drawing order is the look.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "common/result.h"
#include "graph_data/graph_data.h"
#include "picture/paint/canvas.h"
#include "picture/chart/layout.h"
#include "picture/text/text.h"

namespace picture {

inline constexpr Rgb mark_colour{72, 72, 68};
inline constexpr int link_width = 4;
inline constexpr int segment_width = 5;
inline constexpr int disc_radius = 30;
inline constexpr double label_size = 40.0;  // bold
inline constexpr int label_offset = -10;    // the label's box starts up and left of the node's pixel

// Colour k of the loop palette for n loops: from (89, 79, 66) at k = 0 to (217, 119, 87) at
// k = n - 1, growing on past it with each channel held at 255.
Rgb loop_colour(std::uint64_t k, std::uint64_t n);

// A disc of radius 30 on the node's mapped point, then its id as a label over it. A mark whose disc a
// later mark of the same id will cover is drawn as the part of its label outside the disc: the rest
// would not show.
common::Status draw_node_mark(Canvas& canvas, Fonts& fonts, graph_data::Node const& node, ChartPoint chart_pt,
                              Rgb colour, bool covered_later = false);

class LastDrawn;  // last_drawn.h

// The ids segment j of a loop (its ids without the closing one) joins: id j and id j + 1; the last one
// closes the ring back to the first.
std::pair<graph_data::Id, graph_data::Id> segment_ids(std::span<graph_data::Id const> open_ids, std::size_t j);

// Whether no label can fail to draw: every digit renders and every pair of digits has its kerning.
bool labels_are_sure(Fonts& fonts);

// One line per listed link, in table and list order; links to ids without a point are skipped. Given
// last, so are those that a loop segment and the discs on their ends will cover. Lines cannot fail; the
// Status keeps the three drawing steps alike for draw_image.
common::Status draw_links(Canvas& canvas, graph_data::NodeTable const& nodes, PositionMap const& positions,
                          LastDrawn const* last = nullptr);

// A mark in the mark colour for every record whose id has a point, repeated ids included. Given last,
// the marks that a later one covers are drawn as their labels only.
common::Status draw_node_marks(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                               PositionMap const& positions, LastDrawn const* last = nullptr);

// Loop by loop: its segments, segment j in loop_colour(j, n), then the marks of the records whose
// id is in the loop, in loop_colour(i, n) for loop i. Stops at the first failure. Given last, what a
// later segment or mark covers is left out, but for what shows of the labels outside the discs.
common::Status draw_loops(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                          PositionMap const& positions, graph_data::Path const& path,
                          graph_data::LoopList const& loops, LastDrawn const* last = nullptr);

}  // namespace picture
