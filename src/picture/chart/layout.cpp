#include "picture/chart/layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace picture {

PositionMap::PositionMap(std::initializer_list<std::pair<graph_data::Id, ChartPoint>> points) {
    for (auto const& [id, chart_pt] : points) insert_or_assign(id, chart_pt);
}

ChartPoint const* PositionMap::find(graph_data::Id id) const {
    std::optional<std::uint32_t> const number = m_ids.find(id);
    return number ? &m_points[*number] : nullptr;
}

void PositionMap::insert_or_assign(graph_data::Id id, ChartPoint chart_pt) {
    auto const [number, fresh] = m_ids.add(id);
    if (fresh) m_points.push_back(chart_pt);
    else m_points[number] = chart_pt;
}

PositionMap place_nodes(graph_data::NodeTable const& nodes) {
    // The full turn is this exact double, and each step is a separate operation (no fused
    // multiply-add, see the build), so every platform places a node on the same bits.
    constexpr double full_turn = 6.283185307179586;
    constexpr double radius = 300.0;
    constexpr double centre = 400.0;

    if (nodes.empty()) return {};
    graph_data::IdRange range{nodes[0].id, nodes[0].id};
    for (graph_data::NodeView const node : nodes) {
        range.low = std::min(range.low, node.id);
        range.high = std::max(range.high, node.id);
    }
    PositionMap positions(nodes.size(), range);
    double const count = static_cast<double>(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        double const angle = static_cast<double>(k) * full_turn / count;
        double const chart_x = std::cos(angle) * radius + centre;
        double const chart_y = std::sin(angle) * radius + centre;
        positions.insert_or_assign(nodes[k].id, ChartPoint{chart_x, chart_y});
    }
    return positions;
}

}  // namespace picture
