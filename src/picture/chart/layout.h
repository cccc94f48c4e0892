#pragma once
// Where every node of the table sits in chart coordinates: evenly on one circle, in table order.

#include <unordered_map>

#include "graph_data/graph_data.h"

namespace picture {

// Chart coordinates: both axes run from 0 to 800, y grows upward. Kept unrounded until drawn.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(ChartPoint const&) const = default;
};

// One point per distinct id; only ever looked up by id, so its order never shows.
using PositionMap = std::unordered_map<graph_data::Id, ChartPoint>;

// Record k of n goes to angle k * 2pi / n on the circle of radius 300 around (400, 400); n counts
// every record, so a repeated id leaves its earlier slots empty and takes the slot of its last record.
PositionMap place_nodes(graph_data::NodeTable const& nodes);

// The point of an id, or nothing when no record carries it.
ChartPoint const* find_point(PositionMap const& positions, graph_data::Id id);

}  // namespace picture
