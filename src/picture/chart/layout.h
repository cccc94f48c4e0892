#pragma once
// Where every node of the table sits in chart coordinates: evenly on one circle, in table order.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "graph_data/graph_data.h"
#include "graph_data/id_index.h"

namespace picture {

// Chart coordinates: both axes run from 0 to 800, y grows upward. Kept unrounded until drawn.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(ChartPoint const&) const = default;
};

// One point per distinct id, found by id; the ids are also numbered in the order they first came, for
// what the chart keeps per node. Nothing shows that order.
class PositionMap {
public:
    PositionMap() = default;
    // Room for the ids of that many records, all within range.
    PositionMap(std::size_t expected, graph_data::IdRange range) : m_ids(expected, range) { m_points.reserve(expected); }
    PositionMap(std::initializer_list<std::pair<graph_data::Id, ChartPoint>> points);

    // The point of an id, or nothing when no record carries it.
    ChartPoint const* find(graph_data::Id id) const;
    void insert_or_assign(graph_data::Id id, ChartPoint chart_pt);

    std::size_t size() const { return m_points.size(); }
    std::optional<std::uint32_t> number_of(graph_data::Id id) const { return m_ids.find(id); }
    graph_data::Id id(std::uint32_t number) const { return m_ids.id(number); }
    ChartPoint& point(std::uint32_t number) { return m_points[number]; }
    ChartPoint const& point(std::uint32_t number) const { return m_points[number]; }

private:
    graph_data::IdIndex m_ids;
    std::vector<ChartPoint> m_points;  // by number
};

// Record k of n goes to angle k * 2pi / n on the circle of radius 300 around (400, 400); n counts
// every record, so a repeated id leaves its earlier slots empty and takes the slot of its last record.
PositionMap place_nodes(graph_data::NodeTable const& nodes);

}  // namespace picture
