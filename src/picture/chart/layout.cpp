/*
 * Spreads the table's records evenly round a circle and keeps, for each distinct id, the pixel its
 * point maps to. The id index gives every id a number, and that number is the id's place in the
 * pixel array, so the two must grow together. Points pass through the chart frame on their way in;
 * lookups only read the stored pixels.
 */
#include "picture/chart/layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace picture {

PositionMap::PositionMap(std::initializer_list<std::pair<graph_data::Id, ChartPoint>> points) {
    for (auto const& [id, chart_pt] : points) insert_or_assign(id, chart_pt);
}

namespace {

// The casts lose nothing because chart_to_pixel clamps its result to the plotting rectangle; a
// pixel from elsewhere might not fit.
PositionMap::Pixel narrowed(PixelPoint pixel) {
    static_assert(plot_last <= INT16_MAX, "a pixel of the plotting rectangle fits two bytes a coordinate");
    return {static_cast<std::int16_t>(pixel.column), static_cast<std::int16_t>(pixel.row)};
}

}  // namespace

std::optional<PixelPoint> PositionMap::find(graph_data::Id id) const {
    std::optional<std::uint32_t> const number = m_ids.find(id);
    if (!number) return std::nullopt;
    return pixel(*number);
}

void PositionMap::insert_or_assign(graph_data::Id id, ChartPoint chart_pt) {
    Pixel const pixel = narrowed(chart_to_pixel(chart_pt));
    auto const [number, fresh] = m_ids.add(id);
    // A fresh id's number must equal the pixel count before the append; a known id keeps its
    // number and only its pixel changes.
    if (fresh) common::append(m_pixels, pixel);
    else m_pixels[number] = pixel;
}

// The number must already belong to an id.
void PositionMap::move(std::uint32_t number, ChartPoint chart_pt) { m_pixels[number] = narrowed(chart_to_pixel(chart_pt)); }

ChartPoint circle_point(std::size_t k, std::size_t n) {
    // The full turn is this exact double, and each step is a separate operation (no fused
    // multiply-add, see the build), so every platform places a node on the same bits.
    constexpr double full_turn = 6.283185307179586;
    constexpr double radius = 300.0;
    constexpr double centre = 400.0;
    // For k = 1, n = 4 the angle is a quarter turn, giving about (400, 700). n must not be 0.
    double const angle = static_cast<double>(k) * full_turn / static_cast<double>(n);
    return {std::cos(angle) * radius + centre, std::sin(angle) * radius + centre};
}

PositionMap place_nodes(graph_data::NodeTable const& nodes) {
    if (nodes.empty()) return {};
    // Needs a first record, hence the return above for an empty table.
    graph_data::IdRange range{nodes[0].id, nodes[0].id};
    for (graph_data::NodeView const node : nodes) {
        range.low = std::min(range.low, node.id);
        range.high = std::max(range.high, node.id);
    }
    PositionMap positions(nodes.size(), range);
    // With ids 5, 8, 5, id 5 keeps number 0 but ends at slot 2 of 3.
    for (std::size_t k = 0; k < nodes.size(); ++k) positions.insert_or_assign(nodes[k].id, circle_point(k, nodes.size()));
    return positions;
}

}  // namespace picture
