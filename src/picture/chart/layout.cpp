#include "picture/chart/layout.h"

#include <cmath>
#include <cstddef>

namespace picture {

PositionMap place_nodes(graph_data::NodeTable const& nodes) {
    // The full turn is this exact double, and each step is a separate operation (no fused
    // multiply-add, see the build), so every platform places a node on the same bits.
    constexpr double full_turn = 6.283185307179586;
    constexpr double radius = 300.0;
    constexpr double centre = 400.0;

    PositionMap positions;
    if (nodes.empty()) return positions;
    positions.reserve(nodes.size());
    double const count = static_cast<double>(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        double const angle = static_cast<double>(k) * full_turn / count;
        double const chart_x = std::cos(angle) * radius + centre;
        double const chart_y = std::sin(angle) * radius + centre;
        positions.insert_or_assign(nodes[k].id, ChartPoint{chart_x, chart_y});
    }
    return positions;
}

ChartPoint const* find_point(PositionMap const& positions, graph_data::Id id) {
    auto const found = positions.find(id);
    return found == positions.end() ? nullptr : &found->second;
}

}  // namespace picture
