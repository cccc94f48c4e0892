#pragma once
// What the chart draws, one drawing request at a time, in the order it draws them. The painter's order is
// written here once: the drawing walks it forwards, and the cover plan, which decides what of it shows in
// the end, walks it backwards. Either way each item comes with its time, its place in the painter's order
// from 0: the one name for a moment of the drawing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "graph_data/graph_data.h"
#include "picture/chart/layout.h"
#include "picture/chart/style.h"
#include "picture/paint/canvas.h"

namespace picture {

enum class ItemKind : std::uint8_t { link, disc, label, segment };

// One drawing request of the chart, in canvas pixels.
struct ChartItem {
    static constexpr std::size_t closing = SIZE_MAX;

    ItemKind kind = ItemKind::link;
    PixelPoint at;  // a line's first end, a disc's centre, the pixel of a label's node
    PixelPoint to;  // a line's other end
    Rgb colour;     // a line's or a disc's
    std::uint32_t node = 0;  // a disc's or a label's: its id's number in the position map
    // A loop segment's: the index in the path of its first id, or closing for the segment back to the
    // loop's first id. Every segment from one index is the same band.
    std::size_t path_index = closing;

    int width() const { return kind == ItemKind::segment ? segment_width : link_width; }
    bool operator==(ChartItem const&) const = default;
};

enum class Order { painter, reverse };

// The items of one chart: the node table, the loops and where their ids are drawn.
class ChartItems {
public:
    // Takes the table and the positions over and keeps of them what the items need, freeing the rest as
    // soon as it is read. Keeps the loops, and no other argument.
    ChartItems(graph_data::NodeTable&& nodes, PositionMap&& positions, graph_data::Path const& path,
               graph_data::LoopList const& loops);
    // The same for a table and positions their owner keeps: copies are taken over.
    ChartItems(graph_data::NodeTable const& nodes, PositionMap const& positions, graph_data::Path const& path,
               graph_data::LoopList const& loops)
        : ChartItems(graph_data::NodeTable(nodes), PositionMap(positions), path, loops) {}
    ChartItems(graph_data::NodeTable&&, PositionMap&&, graph_data::Path const&, graph_data::LoopList&&) = delete;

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

    std::size_t node_count() const { return m_nodes.ids.size(); }
    graph_data::Id id(std::uint32_t node) const { return m_nodes.ids[node]; }
    PixelPoint pixel(std::uint32_t node) const { return PositionMap::widened(m_nodes.pixels[node]); }
    std::size_t path_length() const { return m_path_node.size(); }
    // About how many marks the chart draws: a record's and a loop's ids each make one.
    std::size_t mark_estimate() const;
    // How many pixels the nodes are drawn on: several nodes may share one.
    std::size_t node_pixels() const;
    // Whether a node may be marked more than once: several records carry its id, or a loop may hold it.
    bool marked_again(std::uint32_t node) const { return m_marked_again[node]; }

private:
    static constexpr std::uint32_t no_node = UINT32_MAX;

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
            return visit(ChartItem{part == 0 ? ItemKind::disc : ItemKind::label, pixel, {}, colour, node});
        });
    }
    // The records of the loop's ids, in table order, into records.
    void loop_records(graph_data::LoopSpan loop, std::vector<std::uint32_t>& records) const;
    void index_path_records();
    std::uint64_t count_items() const;

    PositionMap::Nodes m_nodes;  // by node: its id, and its pixel
    graph_data::LoopList const& m_loops;
    common::PageVector<std::uint32_t> m_record_node;  // by record: its node, or no_node when its id has no point
    common::PageVector<std::uint32_t> m_link_ends;    // by record: where its links end in m_link_node, as the table had it
    common::PageVector<std::uint32_t> m_link_node;    // every link of every record, in table order
    std::vector<bool> m_marked_again;          // by node
    std::vector<Rgb> m_segment_colour;         // loop_colour(j, n) for segment j of any loop
    std::vector<std::uint32_t> m_path_node;    // by index in the path: the node of its id, or no_node
    // The records of the path's nodes, a node's together and in table order, and by index in the path
    // where its node's begin and end there.
    std::vector<std::uint32_t> m_path_records;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_path_records_of;
    std::uint64_t m_count = 0;
};

template <class Visit>
bool ChartItems::links(Order order, Visit&& visit) const {
    return in_order(order, m_record_node.size(), [&](std::size_t record) {
        std::uint32_t const from = m_record_node[record];
        if (from == no_node) return true;
        std::size_t const first = record == 0 ? 0 : m_link_ends[record - 1];
        return in_order(order, m_link_ends[record] - first, [&](std::size_t k) {
            std::uint32_t const to = m_link_node[first + k];
            // A line whose ends coincide draws nothing.
            if (to == no_node || pixel(from) == pixel(to)) return true;
            return visit(ChartItem{ItemKind::link, pixel(from), pixel(to), mark_colour});
        });
    });
}

template <class Visit>
bool ChartItems::node_marks(Order order, Visit&& visit) const {
    return in_order(order, m_record_node.size(), [&](std::size_t record) {
        std::uint32_t const node = m_record_node[record];
        return node == no_node || mark(order, node, pixel(node), mark_colour, visit);
    });
}

template <class Visit>
bool ChartItems::loops(Order order, Visit&& visit) const {
    std::uint64_t const n = m_loops.size();
    std::vector<std::uint32_t> records;
    return in_order(order, m_loops.size(), [&](std::size_t i) {
        graph_data::LoopSpan const loop = m_loops[i];
        std::size_t const length = loop.end - loop.start + 1;  // without the closing id
        auto const segments = [&] {
            return in_order(order, length, [&](std::size_t j) {
                bool const closes = j + 1 == length;
                std::uint32_t const from = m_path_node[loop.start + j];
                std::uint32_t const to = m_path_node[closes ? loop.start : loop.start + j + 1];
                if (from == no_node || to == no_node || pixel(from) == pixel(to)) return true;
                return visit(ChartItem{ItemKind::segment, pixel(from), pixel(to), m_segment_colour[j], 0,
                                       closes ? ChartItem::closing : loop.start + j});
            });
        };
        auto const marks = [&] {
            loop_records(loop, records);
            Rgb const colour = loop_colour(i, n);
            return in_order(order, records.size(), [&](std::size_t k) {
                std::uint32_t const node = m_record_node[records[k]];
                return mark(order, node, pixel(node), colour, visit);
            });
        };
        return in_order(order, 2, [&](std::size_t part) { return part == 0 ? segments() : marks(); });
    });
}

}  // namespace picture
