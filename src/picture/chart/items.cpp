#include "picture/chart/items.h"

#include <algorithm>

#include "picture/chart/frame.h"

namespace picture {

ChartItems::ChartItems(graph_data::NodeTable const& nodes, PositionMap const& positions, graph_data::Path const& path,
                       graph_data::LoopList const& loops)
    : m_positions(positions), m_loops(loops) {
    auto const node_of = [&](graph_data::Id id) { return positions.number_of(id).value_or(no_node); };
    m_pixel.reserve(positions.size());
    for (std::uint32_t node = 0; node < positions.size(); ++node) m_pixel.push_back(chart_to_pixel(positions.point(node)));
    m_record_node.reserve(nodes.size());
    m_first_link.reserve(nodes.size() + 1);
    for (graph_data::NodeView const node : nodes) {
        m_record_node.push_back(node_of(node.id));
        m_first_link.push_back(m_link_node.size());
        for (graph_data::Id const link : node.links) m_link_node.push_back(node_of(link));
    }
    m_first_link.push_back(m_link_node.size());
    m_marked_again.assign(positions.size(), false);
    std::vector<bool> marked(positions.size(), false);
    for (std::uint32_t const node : m_record_node) {
        if (node == no_node) continue;
        if (marked[node]) m_marked_again[node] = true;
        marked[node] = true;
    }

    std::size_t longest = 0;
    for (graph_data::LoopSpan const loop : loops) longest = std::max(longest, loop.end - loop.start + 1);
    m_segment_colour.reserve(longest);
    for (std::size_t j = 0; j < longest; ++j) m_segment_colour.push_back(loop_colour(j, loops.size()));

    // The records of the path's nodes, for the marks of the loops, which hold only ids of the path.
    m_path_node.reserve(path.size());
    std::vector<bool> on_path(positions.size(), false);
    for (graph_data::Id const id : path) {
        std::uint32_t const node = node_of(id);
        m_path_node.push_back(node);
        if (node == no_node) continue;
        on_path[node] = true;
        if (!loops.empty()) m_marked_again[node] = true;
    }
    // Counted per node, then laid out node after node, each node's records in table order.
    m_path_records_start.assign(positions.size() + 1, 0);
    for (std::uint32_t const node : m_record_node)
        if (node != no_node && on_path[node]) ++m_path_records_start[node + 1];
    for (std::size_t node = 0; node < positions.size(); ++node) m_path_records_start[node + 1] += m_path_records_start[node];
    m_path_records.resize(m_path_records_start.back());
    std::vector<std::uint32_t> next(m_path_records_start.begin(), m_path_records_start.end() - 1);
    for (std::uint32_t record = 0; record < m_record_node.size(); ++record) {
        std::uint32_t const node = m_record_node[record];
        if (node != no_node && on_path[node]) m_path_records[next[node]++] = record;
    }

    // Counted by the walk itself, so that the two cannot disagree.
    each(Order::painter, [&](ChartItem const&, std::uint64_t) {
        ++m_count;
        return true;
    });
}

std::size_t ChartItems::mark_estimate() const {
    std::size_t marks = m_record_node.size();
    for (graph_data::LoopSpan const loop : m_loops) marks += loop.end - loop.start + 1;
    return marks;
}

std::size_t ChartItems::node_pixels() const {
    std::vector<bool> taken(std::size_t{plot_last + 1} * (plot_last + 1), false);
    std::size_t count = 0;
    for (PixelPoint const pixel : m_pixel) {
        std::vector<bool>::reference at = taken[static_cast<std::size_t>(pixel.row) * (plot_last + 1) + static_cast<std::size_t>(pixel.column)];
        if (!at) ++count;
        at = true;
    }
    return count;
}

void ChartItems::loop_records(graph_data::LoopSpan loop, std::vector<std::uint32_t>& records) const {
    records.clear();
    for (std::size_t place = loop.start; place <= loop.end; ++place) {
        std::uint32_t const node = m_path_node[place];
        if (node == no_node) continue;
        records.insert(records.end(), m_path_records.begin() + m_path_records_start[node],
                       m_path_records.begin() + m_path_records_start[node + 1]);
    }
    // An id the loop holds twice marks its records once. A path along the table is in order already.
    if (!std::is_sorted(records.begin(), records.end())) std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
}

}  // namespace picture
