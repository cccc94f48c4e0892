#pragma once
// What shows in the end of the marks and segments of a picture with many loops, where most are covered by
// later ones at the same place, and what shows of the others.

#include <compare>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph_data/graph_data.h"
#include "picture/paint/canvas.h"
#include "picture/chart/layout.h"
#include "picture/text/text.h"

namespace picture {

// When a mark is drawn: among the plain marks (loop 0) or the marks of loop i (loop i + 1), by record.
struct MarkTime {
    std::size_t loop = 0;
    std::size_t record = 0;
    auto operator<=>(MarkTime const&) const = default;
};

// Which mark of each id that a loop holds, and which loop segment between each pair of ids, is the last
// one drawn. Every mark of an id lands on the same point with the same disc, and every segment between
// two ids, either way round, on the same pixels: the last one covers all that came before it there,
// which need not be drawn. A link between two ids that a segment joins lies under it and the discs on
// its ends, all drawn later, unless rounding makes it stray (band_covered tells). Of a label whose disc a
// later mark covers, only what lies outside it shows, and only where no later disc covers it either.
//
// Only to be used when no label can fail to draw, so that the last ones are sure to come. It holds an
// entry per id and pair of ids that the loops hold, and the labels of the ids covered most often, as
// runs of the chart's bytes.
class LastDrawn {
public:
    LastDrawn(Canvas const& chart, Fonts& fonts, graph_data::NodeTable const& nodes, PositionMap const& positions,
              graph_data::Path const& path, graph_data::LoopList const& loops);
    bool last_plain_mark(graph_data::Id id, std::size_t record) const;
    bool last_loop_mark(graph_data::Id id, std::size_t record, std::size_t loop) const;
    bool last_segment(graph_data::Id from, graph_data::Id to, std::size_t loop, std::size_t segment) const;
    bool joined(graph_data::Id from, graph_data::Id to) const;  // by a segment of some loop

    // Draws the label of a mark of the id that a later one covers, drawn at the given time, as far as it
    // shows; false when the label was not kept, for draw_node_mark to draw as a covered one.
    bool draw_covered_label(Canvas& chart, Fonts& fonts, graph_data::Id id, MarkTime time) const;

private:
    struct Last {
        std::size_t loop = 0;
        std::size_t record = 0;
        std::size_t loops = 0;    // that hold the id
        std::size_t records = 0;  // of the id in the table
        std::size_t label = SIZE_MAX;  // in m_labels, when kept
    };
    struct PairHash {
        std::size_t operator()(std::pair<graph_data::Id, graph_data::Id> const& ids) const noexcept;
    };
    void keep_labels(Canvas const& chart, Fonts& fonts, graph_data::NodeTable const& nodes,
                     PositionMap const& positions);

    std::unordered_map<graph_data::Id, Last> m_last;  // of each id that a loop holds
    // Of each pair of ids, lower first, that a segment joins: its loop and its place in the loop.
    std::unordered_map<std::pair<graph_data::Id, graph_data::Id>, std::pair<std::size_t, std::size_t>, PairHash>
        m_last_segment;
    std::vector<MarkTime> m_discs;  // when each disc is drawn, in the order drawn
    std::vector<std::vector<TextRun>> m_labels;  // their runs show from a count of discs
};

}  // namespace picture
