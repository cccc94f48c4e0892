/*
 * Paints the chart onto a canvas: links, node marks, then loops in palette colours. Ids are looked
 * up in a PositionMap, and an id without a point is skipped rather than reported. Chart points
 * become pixels just before painting, and fills overwrite what is there, so the order of calls
 * decides what stays visible. Errors come from drawing the labels and stop the work at once,
 * leaving what was painted before them.
 */
#include "picture/marks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <unordered_set>

#include "common/output.h"
#include "picture/frame.h"
#include "picture/shapes.h"

namespace picture {

namespace {

// Each channel as a multiplication and a separate addition, rounded with halves away from zero.
std::uint8_t palette_channel(double t, double slope, double start) {
    // The clamp must come before the cast, since t can exceed 1: at t = 2 the red channel is 2 *
    // 128 + 89 = 345, held at 255.
    double const value = std::round(t * slope + start);
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

void draw_line(Canvas& canvas, ChartPoint from, ChartPoint to, int width, Rgb colour) {
    fill_band(canvas, chart_to_pixel(from), chart_to_pixel(to), width, colour);
}

// Segment j runs from the loop's id j to id j + 1; the last one closes the ring back to the first id.
void draw_loop_segments(Canvas& canvas, PositionMap const& positions, std::span<graph_data::Id const> open_ids,
                        std::uint64_t loop_count) {
    for (std::size_t j = 0; j < open_ids.size(); ++j) {
        ChartPoint const* from = find_point(positions, open_ids[j]);
        // For ids 5, 8, 9 the segments are 5-8, 8-9 and 9-5. A single id joins to itself, and a
        // band between equal pixels paints nothing.
        ChartPoint const* to = find_point(positions, j + 1 < open_ids.size() ? open_ids[j + 1] : open_ids[0]);
        // The colour follows the segment's place j, not the loop's, so a loop with more segments
        // than there are loops runs past the end of the palette.
        if (from && to) draw_line(canvas, *from, *to, segment_width, loop_colour(j, loop_count));
    }
}

// Marks go by record, not by occurrence: the loop's closing id does not mark its node twice.
common::Status draw_loop_marks(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                               PositionMap const& positions, std::span<graph_data::Id const> open_ids, Rgb colour) {
    // The set makes membership a quick test while the node table is walked; marks therefore
    // overlap in table order, not in loop order.
    std::unordered_set<graph_data::Id> const members(open_ids.begin(), open_ids.end());
    for (graph_data::Node const& node : nodes) {
        if (!members.contains(node.id)) continue;
        ChartPoint const* chart_pt = find_point(positions, node.id);
        if (!chart_pt) continue;
        if (common::Status status = draw_node_mark(canvas, fonts, node, *chart_pt, colour); !status.ok())
            return status;
    }
    return common::success();
}

}  // namespace

Rgb loop_colour(std::uint64_t k, std::uint64_t n) {
    constexpr Rgb palette_start{89, 79, 66};
    // With one loop, n - 1 is 0 and the division below would give NaN or infinity.
    if (n == 1) return palette_start;
    double const t = static_cast<double>(k) / static_cast<double>(n - 1);
    return {palette_channel(t, 128.0, 89.0), palette_channel(t, 40.0, 79.0), palette_channel(t, 21.0, 66.0)};
}

common::Status draw_node_mark(Canvas& canvas, Fonts& fonts, graph_data::Node const& node, ChartPoint chart_pt,
                              Rgb colour) {
    PixelPoint const anchor = chart_to_pixel(chart_pt);
    // The disc goes first so that the label stays on top of it: an anchor at (400, 400) puts the
    // label's box at (390, 390), inside the disc.
    fill_disc(canvas, anchor, disc_radius, colour);
    PixelPoint const label_at{anchor.column + label_offset, anchor.row + label_offset};
    return draw_text_at(canvas, fonts, common::id_text(node.id), FontStyle::bold, label_size, text_colour,
                        label_at);
}

common::Status draw_links(Canvas& canvas, graph_data::NodeTable const& nodes, PositionMap const& positions) {
    for (graph_data::Node const& node : nodes) {
        ChartPoint const* from = find_point(positions, node.id);
        if (!from) continue;
        for (graph_data::Id link : node.links) {
            // A link listed by both of its nodes is drawn twice.
            if (ChartPoint const* to = find_point(positions, link))
                draw_line(canvas, *from, *to, link_width, mark_colour);
        }
    }
    return common::success();
}

common::Status draw_node_marks(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                               PositionMap const& positions) {
    for (graph_data::Node const& node : nodes) {
        ChartPoint const* chart_pt = find_point(positions, node.id);
        if (!chart_pt) continue;
        if (common::Status status = draw_node_mark(canvas, fonts, node, *chart_pt, mark_colour); !status.ok())
            return status;
    }
    return common::success();
}

// Loops are painted in list order, later ones over earlier. The loop colours survive only if this
// runs after draw_links and draw_node_marks, which would paint over them.
common::Status draw_loops(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                          PositionMap const& positions, graph_data::Path const& path,
                          graph_data::LoopList const& loops) {
    std::uint64_t const loop_count = loops.size();
    for (std::size_t i = 0; i < loops.size(); ++i) {
        std::span<graph_data::Id const> const open_ids = graph_data::open_ids(path, loops[i]);
        // Segments come before marks so that the discs cover the line ends.
        draw_loop_segments(canvas, positions, open_ids, loop_count);
        Rgb const colour = loop_colour(i, loop_count);
        if (common::Status status = draw_loop_marks(canvas, fonts, nodes, positions, open_ids, colour); !status.ok())
            return status;
    }
    return common::success();
}

}  // namespace picture
