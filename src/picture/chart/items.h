#pragma once
// What the chart draws, one drawing request at a time, in the order it draws them. The painter's order is
// written here once: the drawing walks it forwards, and the cover plan, which decides what of it shows in
// the end, walks it backwards. Either way each item comes with its time, its place in the painter's order
// from 0: the one name for a moment of the drawing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "graph_data/graph_data.h"
#include "picture/chart/layout.h"
#include "picture/chart/style.h"
#include "picture/paint/canvas.h"

namespace picture {

// The drawing requests of the chart, in canvas pixels, a type for each kind: each holds what its kind
// has and nothing else, so that no item carries a node or an index of the path it does not have.
//
// A link: a line link_width wide in the mark colour, from a record's pixel to one of its links'.
struct Link {
    PixelPoint from;
    PixelPoint to;
    bool operator==(Link const&) const = default;
};
// A node's disc. There is no radius to give: every disc is drawn at disc_radius, so one disc covers
// another on the same pixel whole, which the cover plan relies on.
struct Disc {
    PixelPoint centre;
    Rgb colour;
    bool operator==(Disc const&) const = default;
};
// A node's label, its id, over the disc just drawn at its pixel.
struct Label {
    PixelPoint node_pixel;
    std::uint32_t node = 0;  // its id's number in the position map
    bool operator==(Label const&) const = default;
};
// A stretch of a loop: a line segment_width wide from the pixel of one of its ids to the next's.
struct Segment {
    PixelPoint from;
    PixelPoint to;
    Rgb colour;
    // The index in the path of its first id: every segment from one index is the same band. None for
    // the segment back to the loop's first id, which closes it.
    std::optional<std::size_t> path_index;
    bool operator==(Segment const&) const = default;
};
using ChartItem = std::variant<Link, Disc, Label, Segment>;

// One function per kind of item, for std::visit(Overloaded{[](Link const&) {...}, [](Disc const&) {...},
// ...}, item).
template <class... Functions>
struct Overloaded : Functions... {
    using Functions::operator()...;
};
template <class... Functions>
Overloaded(Functions...) -> Overloaded<Functions...>;

enum class Order { painter, reverse };

// The items of one chart: the node table, the loops and where their ids are drawn.
class ChartItems {
public:
    // Takes the table and the positions over and keeps of them what the items need, freeing the rest as
    // soon as it is read; a caller that keeps its own hands a copy over, in so many words. Keeps the
    // loops, and no other argument: they must outlive the items.
    ChartItems(graph_data::NodeTable&& nodes, PositionMap&& positions, graph_data::Path const& path,
               graph_data::LoopList const& loops);
    // A temporary loop list, const or not, takes this one and is refused: it would be gone before the
    // items are drawn.
    ChartItems(graph_data::NodeTable&&, PositionMap&&, graph_data::Path const&, graph_data::LoopList const&&) = delete;
    // The same chart with loop i alone of its loops, drawn in the colours it has among all of them: its
    // marks in loop_colour(i, n) and segment j in loop_colour(j, n), n the number of loops. Shares what
    // all keeps of the table and the path, which may go before it; the loops must outlive it.
    ChartItems(ChartItems const& all, std::size_t i);

    // Calls visit(item, time) for each item in the given order, until visit returns false; false then.
    // The painter's order: the links, then the plain node marks, then the loops, each after the one before.
    template <class Visit>
    bool each(Order order, Visit&& visit) const {
        std::uint64_t time = order == Order::painter ? 0 : m_count - 1;
        std::uint64_t const step = order == Order::painter ? 1 : UINT64_MAX;  // back by one, modulo 2^64
        auto const timed = [&](ChartItem const& item) {
            bool const go_on = visit(item, time);
            time += step;
            return go_on;
        };
        return in_order(order, 3, [&](std::size_t layer) {
            return layer == 0 ? links(order, timed) : layer == 1 ? node_marks(order, timed) : loops(order, timed);
        });
    }
    // How many items there are: one past the last item's time.
    std::uint64_t count() const { return m_count; }

    std::size_t node_count() const { return m_parts->nodes.ids.size(); }
    graph_data::Id id(std::uint32_t node) const { return m_parts->nodes.ids[node]; }
    PixelPoint pixel(std::uint32_t node) const { return PositionMap::widened(m_pixels[node]); }
    std::size_t path_length() const { return m_parts->path_node.size(); }
    // About how many marks the chart draws: a record's and a loop's ids each make one.
    std::size_t mark_estimate() const;
    // How many pixels the nodes are drawn on: several nodes may share one.
    std::size_t node_pixels() const;
    // The smallest box that holds the pixel of every node, and so every disc's centre, every label's node
    // and both ends of every line.
    PixelBox node_box() const;
    // Whether a node may be marked more than once: several records carry its id, or a loop may hold it.
    // A loop alone holds path ids as all the loops do: the same nodes may be marked again.
    bool marked_again(std::uint32_t node) const { return m_parts->marked_again[node]; }

private:
    static constexpr std::uint32_t no_node = UINT32_MAX;
    struct Parts;

    // A line per link, in table and list order, between the pixels of the record's id and the link.
    template <class Visit>
    bool links(Order order, Visit&& visit) const;
    // A mark in the mark colour for every record whose id has a point, repeated ids included.
    template <class Visit>
    bool node_marks(Order order, Visit&& visit) const;
    // Loop by loop: its segments, segment j in loop_colour(j, n), then a mark in loop_colour(i, n) for
    // loop i on every record whose id is in it, in table order. Marks go by record, not by occurrence.
    template <class Visit>
    bool loops(Order order, Visit&& visit) const;

    // Calls step(k) for k = 0 .. count - 1, or the other way round, until it returns false.
    template <class Step>
    static bool in_order(Order order, std::size_t count, Step&& step) {
        for (std::size_t i = 0; i < count; ++i)
            if (!step(order == Order::painter ? i : count - 1 - i)) return false;
        return true;
    }
    // A node mark: its disc, then its label over it.
    template <class Visit>
    static bool mark(Order order, std::uint32_t node, PixelPoint pixel, Rgb colour, Visit& visit) {
        return in_order(order, 2, [&](std::size_t part) {
            return part == 0 ? visit(ChartItem{Disc{pixel, colour}}) : visit(ChartItem{Label{pixel, node}});
        });
    }
    // The records of the loop's ids, in table order, into records.
    void loop_records(graph_data::LoopSpan loop, std::vector<std::uint32_t>& records) const;
    static void index_path_records(Parts& parts, bool any_loop);
    std::uint64_t count_items() const;

    // What the items are made of that does not depend on which loops are drawn.
    struct Parts {
        PositionMap::Nodes nodes;                       // by node: its id, and its pixel
        common::PageVector<std::uint32_t> record_node;  // by record: its node, or no_node when its id has no point
        common::PageVector<std::uint32_t> link_ends;    // by record: where its links end in link_node, as the table had it
        common::PageVector<std::uint32_t> link_node;    // every link of every record, in table order
        std::vector<bool> marked_again;                 // by node
        std::vector<Rgb> segment_colour;                // loop_colour(j, n) for segment j of any loop
        std::vector<std::uint32_t> path_node;           // by index in the path: the node of its id, or no_node
        // The records of the path's nodes, a node's together and in table order, and by index in the path
        // where its node's begin and end there.
        std::vector<std::uint32_t> path_records;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> path_records_of;
    };

    std::shared_ptr<Parts const> m_parts;
    // m_parts->nodes.pixels, which every item looks up, without the step through m_parts.
    PositionMap::Pixel const* m_pixels = nullptr;
    graph_data::LoopList const& m_loops;
    std::size_t m_first_loop = 0;  // the loops drawn: m_first_loop .. m_end_loop - 1 of m_loops
    std::size_t m_end_loop = 0;
    std::uint64_t m_count = 0;
};

template <class Visit>
bool ChartItems::links(Order order, Visit&& visit) const {
    Parts const& parts = *m_parts;
    return in_order(order, parts.record_node.size(), [&](std::size_t record) {
        std::uint32_t const from = parts.record_node[record];
        if (from == no_node) return true;
        std::size_t const first = record == 0 ? 0 : parts.link_ends[record - 1];
        return in_order(order, parts.link_ends[record] - first, [&](std::size_t k) {
            std::uint32_t const to = parts.link_node[first + k];
            // A line whose ends coincide draws nothing.
            if (to == no_node || pixel(from) == pixel(to)) return true;
            return visit(ChartItem{Link{pixel(from), pixel(to)}});
        });
    });
}

template <class Visit>
bool ChartItems::node_marks(Order order, Visit&& visit) const {
    Parts const& parts = *m_parts;
    return in_order(order, parts.record_node.size(), [&](std::size_t record) {
        std::uint32_t const node = parts.record_node[record];
        return node == no_node || mark(order, node, pixel(node), mark_colour, visit);
    });
}

template <class Visit>
bool ChartItems::loops(Order order, Visit&& visit) const {
    Parts const& parts = *m_parts;
    std::uint64_t const n = m_loops.size();
    std::vector<std::uint32_t> records;
    return in_order(order, m_end_loop - m_first_loop, [&](std::size_t drawn) {
        std::size_t const i = m_first_loop + drawn;
        graph_data::LoopSpan const loop = m_loops[i];
        std::size_t const length = loop.end - loop.start + 1;  // without the closing id
        auto const segments = [&] {
            return in_order(order, length, [&](std::size_t j) {
                bool const closes = j + 1 == length;
                std::uint32_t const from = parts.path_node[loop.start + j];
                std::uint32_t const to = parts.path_node[closes ? loop.start : loop.start + j + 1];
                if (from == no_node || to == no_node || pixel(from) == pixel(to)) return true;
                std::optional<std::size_t> const path_index = closes ? std::nullopt : std::optional(loop.start + j);
                return visit(ChartItem{Segment{pixel(from), pixel(to), parts.segment_colour[j], path_index}});
            });
        };
        auto const marks = [&] {
            loop_records(loop, records);
            Rgb const colour = loop_colour(i, n);
            return in_order(order, records.size(), [&](std::size_t k) {
                std::uint32_t const node = parts.record_node[records[k]];
                return mark(order, node, pixel(node), colour, visit);
            });
        };
        return in_order(order, 2, [&](std::size_t part) { return part == 0 ? segments() : marks(); });
    });
}

}  // namespace picture
