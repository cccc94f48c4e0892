#include "picture/chart/items.h"

#include <algorithm>

namespace picture {

ChartItems::ChartItems(graph_data::NodeTable&& nodes, PositionMap&& positions, graph_data::Path const& path,
                       graph_data::LoopList const& loops)
    : m_loops(loops) {
    auto const node_of = [&](graph_data::Id id) { return positions.number_of(id).value_or(no_node); };
    // The table's parts, each freed once it is read: the ids and the links become node numbers, and where
    // each record's links end stays as the table had it.
    graph_data::NodeTable::Columns table = std::move(nodes).release();
    m_record_node.reserve(table.ids.size());
    for (graph_data::Id const id : table.ids) m_record_node.push_back(node_of(id));
    std::vector<graph_data::Id>().swap(table.ids);  // freed, where clearing it would keep its memory
    m_link_node.reserve(table.links.size());
    for (graph_data::Id const link : table.links) m_link_node.push_back(node_of(link));
    std::vector<graph_data::Id>().swap(table.links);
    m_link_ends = std::move(table.link_ends);
    // The ids of the path are the last to be found.
    m_path_node.reserve(path.size());
    for (graph_data::Id const id : path) m_path_node.push_back(node_of(id));
    m_nodes = std::move(positions).release();

    m_marked_again.assign(node_count(), false);
    std::vector<bool> marked(node_count(), false);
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
    std::vector<bool> on_path(node_count(), false);
    for (std::uint32_t const node : m_path_node) {
        if (node == no_node) continue;
        on_path[node] = true;
        if (!loops.empty()) m_marked_again[node] = true;
    }
    for (std::uint32_t record = 0; record < m_record_node.size(); ++record) {
        std::uint32_t const node = m_record_node[record];
        if (node != no_node && on_path[node]) m_path_records.emplace_back(node, record);
    }
    std::sort(m_path_records.begin(), m_path_records.end());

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
    for (std::uint32_t node = 0; node < node_count(); ++node) {
        PixelPoint const at = pixel(node);
        std::vector<bool>::reference seen = taken[static_cast<std::size_t>(at.row) * (plot_last + 1) + static_cast<std::size_t>(at.column)];
        if (!seen) ++count;
        seen = true;
    }
    return count;
}

void ChartItems::loop_records(graph_data::LoopSpan loop, std::vector<std::uint32_t>& records) const {
    records.clear();
    for (std::size_t index = loop.start; index <= loop.end; ++index) {
        std::uint32_t const node = m_path_node[index];
        if (node == no_node) continue;
        auto const first = std::lower_bound(m_path_records.begin(), m_path_records.end(), std::pair{node, std::uint32_t{0}});
        for (auto at = first; at != m_path_records.end() && at->first == node; ++at) records.push_back(at->second);
    }
    // An id the loop holds twice marks its records once. A path along the table is in order already.
    if (!std::is_sorted(records.begin(), records.end())) std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
}

}  // namespace picture
