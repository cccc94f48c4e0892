/*
 * Paints the graph in passes that rely on their order: links, then plain marks, then loops, each
 * over what came before. Given a LastDrawn, a pass asks it whether something later lands on the
 * same place, and then leaves the shape out or draws just what shows of the label; with a null
 * pointer everything is drawn. Ids without a point are skipped throughout. A failure can come only
 * from a label, and it ends the pass at once.
 */
#include "picture/chart/marks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/output.h"
#include "picture/chart/frame.h"
#include "picture/chart/last_drawn.h"
#include "picture/paint/shapes.h"

namespace picture {

namespace {

// Each channel as a multiplication and a separate addition, rounded with halves away from zero.
std::uint8_t palette_channel(double t, double slope, double start) {
    // The clamp must come before the cast, since a double out of the byte's range has no defined
    // conversion. For k = 2 of n = 2, t is 2 and the first channel would be 345, held at 255.
    double const value = std::round(t * slope + start);
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

void draw_line(Canvas& canvas, ChartPoint from, ChartPoint to, int width, Rgb colour) {
    fill_band(canvas, chart_to_pixel(from), chart_to_pixel(to), width, colour);
}

void draw_loop_segments(Canvas& canvas, PositionMap const& positions, std::span<graph_data::Id const> open_ids,
                        std::size_t loop, std::uint64_t loop_count, LastDrawn const* last) {
    for (std::size_t j = 0; j < open_ids.size(); ++j) {
        auto const [from_id, to_id] = segment_ids(open_ids, j);
        // Of the segments between the same two ids, only the one whose loop and place are on
        // record is drawn. The lookup needs the pair to be there, so last must be built from the
        // same path and loops.
        if (last && !last->last_segment(from_id, to_id, loop, j)) continue;
        ChartPoint const* from = find_point(positions, from_id);
        ChartPoint const* to = find_point(positions, to_id);
        // The colour steps with the segment's place but is scaled by the count of loops, so a loop
        // with more segments than there are loops runs past the palette's end, where the channels
        // are clamped.
        if (from && to) draw_line(canvas, *from, *to, segment_width, loop_colour(j, loop_count));
    }
}

// Marks go by record, not by occurrence: the loop's closing id does not mark its node twice.
common::Status draw_loop_marks(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                               PositionMap const& positions, std::span<graph_data::Id const> open_ids,
                               std::size_t loop, Rgb colour, LastDrawn const* last) {
    // A set, so that the walk over the whole table costs one lookup a record. Going by the table
    // also marks each record that repeats an id.
    std::unordered_set<graph_data::Id> const members(open_ids.begin(), open_ids.end());
    for (std::size_t record = 0; record < nodes.size(); ++record) {
        graph_data::Node const& node = nodes[record];
        if (!members.contains(node.id)) continue;
        ChartPoint const* chart_pt = find_point(positions, node.id);
        if (!chart_pt) continue;
        bool const covered = last && !last->last_loop_mark(node.id, record, loop);
        // Plain marks hold time 0, hence loop + 1. When the label was not kept this yields false
        // and draw_node_mark below draws the covered mark instead; last is not null here, as
        // covered implies it.
        if (covered && last->draw_covered_label(canvas, fonts, node.id, {loop + 1, record})) continue;
        if (common::Status status = draw_node_mark(canvas, fonts, node, *chart_pt, colour, covered); !status.ok())
            return status;
    }
    return common::success();
}

}  // namespace

Rgb loop_colour(std::uint64_t k, std::uint64_t n) {
    constexpr Rgb palette_start{89, 79, 66};
    // With one loop the division below would be by zero. With n = 3, k = 1 gives t = 0.5 and the
    // colour (153, 99, 77), the last channel rounded up from 76.5.
    if (n == 1) return palette_start;
    double const t = static_cast<double>(k) / static_cast<double>(n - 1);
    return {palette_channel(t, 128.0, 89.0), palette_channel(t, 40.0, 79.0), palette_channel(t, 21.0, 66.0)};
}

common::Status draw_node_mark(Canvas& canvas, Fonts& fonts, graph_data::Node const& node, ChartPoint chart_pt,
                              Rgb colour, bool covered_later) {
    PixelPoint const anchor = chart_to_pixel(chart_pt);
    HiddenDisc const disc{anchor, disc_radius};
    // The disc goes first, so that the label lies over it. For a covered mark it is left out and
    // passed to the text routine as the hidden area instead.
    if (!covered_later) fill_disc(canvas, anchor, disc_radius, colour);
    PixelPoint const label_at{anchor.column + label_offset, anchor.row + label_offset};
    return draw_text_at(canvas, fonts, common::id_text(node.id), FontStyle::bold, label_size, text_colour,
                        label_at, covered_later ? &disc : nullptr);
}

// Three ids a, b, c give the segments a-b, b-c and c-a, so there are as many segments as ids. A
// single id is joined to itself.
std::pair<graph_data::Id, graph_data::Id> segment_ids(std::span<graph_data::Id const> open_ids, std::size_t j) {
    return {open_ids[j], j + 1 < open_ids.size() ? open_ids[j + 1] : open_ids[0]};
}

bool labels_are_sure(Fonts& fonts) {
    // Every pair of digits side by side, so every kerning a label can ask for.
    std::string digit_pairs;
    for (char first = '0'; first <= '9'; ++first)
        for (char second = '0'; second <= '9'; ++second) digit_pairs += {first, second};
    // Style and size must match those draw_node_mark uses, or success here would tell nothing
    // about its labels.
    return prepare_text(fonts, digit_pairs, FontStyle::bold, label_size).ok();
}

common::Status draw_links(Canvas& canvas, graph_data::NodeTable const& nodes, PositionMap const& positions,
                          LastDrawn const* last) {
    for (graph_data::Node const& node : nodes) {
        ChartPoint const* from = find_point(positions, node.id);
        if (!from) continue;
        PixelPoint const from_pixel = chart_to_pixel(*from);
        for (graph_data::Id link : node.links) {
            ChartPoint const* to = find_point(positions, link);
            if (!to) continue;
            // A link is left out only if both tests hold: a loop segment joins the same two ids,
            // and the narrower link band, 4 against 5, stays under that segment and the discs at
            // its ends.
            PixelPoint const to_pixel = chart_to_pixel(*to);
            // Every id with a point gets its disc after the links, in a plain mark or its last loop mark.
            if (last && last->joined(node.id, link) &&
                band_covered(from_pixel, to_pixel, link_width, segment_width, disc_radius))
                continue;
            fill_band(canvas, from_pixel, to_pixel, link_width, mark_colour);
        }
    }
    return common::success();
}

common::Status draw_node_marks(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                               PositionMap const& positions, LastDrawn const* last) {
    for (std::size_t record = 0; record < nodes.size(); ++record) {
        graph_data::Node const& node = nodes[record];
        ChartPoint const* chart_pt = find_point(positions, node.id);
        if (!chart_pt) continue;
        // Only ids that some loop holds can be covered here, and draw_loops marks those again
        // later; the others keep all their plain marks.
        bool const covered = last && !last->last_plain_mark(node.id, record);
        if (covered && last->draw_covered_label(canvas, fonts, node.id, {0, record})) continue;
        if (common::Status status = draw_node_mark(canvas, fonts, node, *chart_pt, mark_colour, covered); !status.ok())
            return status;
    }
    return common::success();
}

common::Status draw_loops(Canvas& canvas, Fonts& fonts, graph_data::NodeTable const& nodes,
                          PositionMap const& positions, graph_data::Path const& path,
                          graph_data::LoopList const& loops, LastDrawn const* last) {
    std::uint64_t const loop_count = loops.size();
    for (std::size_t i = 0; i < loops.size(); ++i) {
        std::span<graph_data::Id const> const open_ids = graph_data::open_ids(path, loops[i]);
        // Segments come before the marks so that the discs lie over the line ends. The next loop's
        // segments may in turn cross this loop's marks.
        draw_loop_segments(canvas, positions, open_ids, i, loop_count, last);
        Rgb const colour = loop_colour(i, loop_count);
        common::Status status = draw_loop_marks(canvas, fonts, nodes, positions, open_ids, i, colour, last);
        // What was painted up to the failure stays on the canvas.
        if (!status.ok()) return status;
    }
    return common::success();
}

}  // namespace picture
