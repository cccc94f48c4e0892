#pragma once
// Where every node of the table sits: evenly on one circle, in table order, at the pixel the chart frame
// maps its point to.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "common/pages.h"
#include "graph_data/graph_data.h"
#include "graph_data/id_index.h"
#include "picture/chart/frame.h"
#include "picture/paint/geometry.h"

namespace picture {

// The chart point of record k of n: angle k * 2pi / n on the circle of radius 300 around (400, 400).
ChartPoint circle_point(std::size_t k, std::size_t n);

// One point per distinct id, found by id, kept as the pixel the chart frame maps it to, which is all the
// drawing needs of it: in two bytes a coordinate, as the frame keeps every pixel in the plotting
// rectangle, a quarter of the memory of the point. The ids are also numbered in the order they first
// came, for what the chart keeps per node. Nothing shows that order.
class PositionMap {
public:
    PositionMap() = default;
    // Room for the ids of that many records, all within range.
    PositionMap(std::size_t expected, graph_data::IdRange range) : m_ids(expected, range) { m_pixels.reserve(expected); }
    PositionMap(std::initializer_list<std::pair<graph_data::Id, ChartPoint>> points);

    using Pixel = BasicPoint<std::int16_t>;
    static PixelPoint widened(Pixel pixel) { return {pixel.column, pixel.row}; }

    // The pixel of an id, or nothing when no record carries it.
    std::optional<PixelPoint> find(graph_data::Id id) const;
    void insert_or_assign(graph_data::Id id, ChartPoint chart_pt);

    std::size_t size() const { return m_pixels.size(); }
    std::optional<std::uint32_t> number_of(graph_data::Id id) const { return m_ids.find(id); }
    graph_data::Id id(std::uint32_t number) const { return m_ids.id(number); }
    PixelPoint pixel(std::uint32_t number) const { return widened(m_pixels[number]); }
    // Moves the id numbered so to where the chart frame maps chart_pt.
    void move(std::uint32_t number, ChartPoint chart_pt);

    // The ids and pixels by number, for a reader that finds no more ids: what finds them is freed.
    struct Nodes {
        common::PageVector<graph_data::Id> ids;
        common::PageVector<Pixel> pixels;
    };
    Nodes release() && { return {std::move(m_ids).release_ids(), std::move(m_pixels)}; }

private:
    graph_data::IdIndex m_ids;
    common::PageVector<Pixel> m_pixels;  // by number
};

// Record k of n goes to circle_point(k, n); n counts every record, so a repeated id leaves its earlier
// slots empty and takes the slot of its last record.
PositionMap place_nodes(graph_data::NodeTable const& nodes);

}  // namespace picture
