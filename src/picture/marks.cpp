#include "picture/marks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_set>

#include "common/output.h"
#include "picture/frame.h"
#include "picture/shapes.h"

namespace picture {

namespace {

constexpr int link_width = 4;
constexpr int segment_width = 5;

// Each channel as a multiplication and a separate addition, rounded with halves away from zero.
std::uint8_t palette_channel(double t, double slope, double start) {
    double const value = std::round(t * slope + start);
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

void draw_line(Canvas& canvas, ChartPoint from, ChartPoint to, int width, Rgb colour) {
    fill_band(canvas, chart_to_pixel(from), chart_to_pixel(to), width, colour);
}

void draw_loop_segments(Canvas& canvas, PositionMap const& positions, graph_data::Loop const& loop,
                        std::uint64_t loop_count) {
    for (std::size_t j = 0; j + 1 < loop.size(); ++j) {
        ChartPoint const* from = find_point(positions, loop[j]);
        ChartPoint const* to = find_point(positions, loop[j + 1]);
        if (from && to) draw_line(canvas, *from, *to, segment_width, loop_colour(j, loop_count));
    }
}

// Marks go by record, not by occurrence: the loop's closing id does not mark its node twice.
common::Status draw_loop_marks(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                               PositionMap const& positions, graph_data::Loop const& loop, Rgb colour) {
    std::unordered_set<graph_data::Id> const members(loop.begin(), loop.end());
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
    if (n == 1) return palette_start;
    double const t = static_cast<double>(k) / static_cast<double>(n - 1);
    return {palette_channel(t, 128.0, 89.0), palette_channel(t, 40.0, 79.0), palette_channel(t, 21.0, 66.0)};
}

common::Status draw_node_mark(Canvas& canvas, Fonts& fonts, graph_data::Node const& node, ChartPoint chart_pt,
                              Rgb colour) {
    constexpr int disc_radius = 30;
    constexpr double label_size = 40.0;
    constexpr int label_offset = -10;  // the label's box starts up and left of the anchor
    PixelPoint const anchor = chart_to_pixel(chart_pt);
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

common::Status draw_loops(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                          PositionMap const& positions, graph_data::LoopList const& loops) {
    std::uint64_t const loop_count = loops.size();
    for (std::size_t i = 0; i < loops.size(); ++i) {
        draw_loop_segments(canvas, positions, loops[i], loop_count);
        Rgb const colour = loop_colour(i, loop_count);
        if (common::Status status = draw_loop_marks(canvas, fonts, nodes, positions, loops[i], colour); !status.ok())
            return status;
    }
    return common::success();
}

}  // namespace picture
