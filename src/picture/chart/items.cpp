#include "picture/chart/items.h"

#include <algorithm>

#include "common/verify.h"

namespace picture {

ChartItems::ChartItems(graph_data::NodeTable&& nodes, PositionMap&& positions, graph_data::Path const& path,
                       graph_data::LoopList const& loops)
    : m_loops(loops), m_end_loop(loops.size()) {
    auto parts = std::make_shared<Parts>();
    auto const node_of = [&](graph_data::Id id) { return positions.number_of(id).value_or(no_node); };
    // The table's parts, each freed once it is read: the ids and the links become node numbers, and where
    // each record's links end stays as the table had it.
    graph_data::NodeTable::Columns table = std::move(nodes).release();
    parts->record_node.reserve(table.ids.size());
    for (graph_data::Id const id : table.ids) common::append(parts->record_node, node_of(id));
    decltype(table.ids)().swap(table.ids);  // freed, where clearing it would keep its memory
    parts->link_node.reserve(table.links.size());
    for (graph_data::Id const link : table.links) common::append(parts->link_node, node_of(link));
    decltype(table.links)().swap(table.links);
    parts->link_ends = std::move(table.link_ends);
    // The ids of the path are the last to be found.
    parts->path_node.reserve(path.size());
    for (graph_data::Id const id : path) parts->path_node.push_back(node_of(id));
    parts->nodes = std::move(positions).release();

    std::size_t longest = 0;
    for (graph_data::LoopSpan const loop : loops) longest = std::max(longest, loop.end - loop.start + 1);
    parts->segment_colour.reserve(longest);
    for (std::size_t j = 0; j < longest; ++j) parts->segment_colour.push_back(loop_colour(j, loops.size()));

    index_path_records(*parts, !loops.empty());
    m_parts = std::move(parts);
    m_pixels = m_parts->nodes.pixels.data();
    m_count = count_items();
}

ChartItems::ChartItems(ChartItems const& all, std::size_t i)
    : m_parts(all.m_parts), m_pixels(all.m_pixels), m_loops(all.m_loops), m_first_loop(i), m_end_loop(i + 1) {
    VERIFY(i < m_loops.size());
    m_count = count_items();
}

// The records of the path's nodes, for the marks of the loops, which hold only ids of the path; and the
// nodes marked more than once, which several records carry or a loop holds.
void ChartItems::index_path_records(Parts& parts, bool any_loop) {
    std::size_t const nodes = parts.nodes.ids.size();
    parts.marked_again.assign(nodes, false);
    std::vector<bool> marked(nodes, false);
    for (std::uint32_t const node : parts.record_node) {
        if (node == no_node) continue;
        if (marked[node]) parts.marked_again[node] = true;
        marked[node] = true;
    }
    std::vector<bool> on_path(nodes, false);
    for (std::uint32_t const node : parts.path_node) {
        if (node == no_node) continue;
        on_path[node] = true;
        if (any_loop) parts.marked_again[node] = true;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_node;  // (node, record)
    for (std::uint32_t record = 0; record < parts.record_node.size(); ++record) {
        std::uint32_t const node = parts.record_node[record];
        if (node != no_node && on_path[node]) by_node.emplace_back(node, record);
    }
    std::sort(by_node.begin(), by_node.end());
    parts.path_records.reserve(by_node.size());
    for (auto const& [node, record] : by_node) parts.path_records.push_back(record);
    parts.path_records_of.reserve(parts.path_node.size());
    for (std::uint32_t const node : parts.path_node) {
        if (node == no_node) {
            parts.path_records_of.emplace_back(0, 0);
            continue;
        }
        auto const first = std::lower_bound(by_node.begin(), by_node.end(), std::pair{node, std::uint32_t{0}});
        auto const end = std::lower_bound(first, by_node.end(), std::pair{node + 1, std::uint32_t{0}});
        parts.path_records_of.emplace_back(static_cast<std::uint32_t>(first - by_node.begin()),
                                           static_cast<std::uint32_t>(end - by_node.begin()));
    }
}

// What the walk visits, counted by the same rules without a walk: a loop's marks without gathering and
// sorting its records. A test holds the two to one another.
std::uint64_t ChartItems::count_items() const {
    Parts const& parts = *m_parts;
    std::uint64_t count = 0;
    for (std::size_t record = 0; record < parts.record_node.size(); ++record) {
        std::uint32_t const from = parts.record_node[record];
        if (from == no_node) continue;
        count += 2;  // its mark: disc and label
        for (std::size_t k = record == 0 ? 0 : parts.link_ends[record - 1]; k < parts.link_ends[record]; ++k) {
            std::uint32_t const to = parts.link_node[k];
            count += to != no_node && pixel(from) != pixel(to);
        }
    }
    // The records of a node stand together in path_records: a loop marks each such stretch once,
    // however often it holds the node. Each stretch is marked by the last loop to count it.
    std::vector<std::size_t> counted_by(parts.path_records.size() + 1, SIZE_MAX);
    for (std::size_t i = m_first_loop; i < m_end_loop; ++i) {
        graph_data::LoopSpan const loop = m_loops[i];
        std::size_t const length = loop.end - loop.start + 1;
        for (std::size_t j = 0; j < length; ++j) {
            std::uint32_t const from = parts.path_node[loop.start + j];
            std::uint32_t const to = parts.path_node[j + 1 == length ? loop.start : loop.start + j + 1];
            count += from != no_node && to != no_node && pixel(from) != pixel(to);
            auto const [first, end] = parts.path_records_of[loop.start + j];
            if (first == end || counted_by[first] == i) continue;
            counted_by[first] = i;
            count += 2 * std::uint64_t{end - first};
        }
    }
    return count;
}

std::size_t ChartItems::mark_estimate() const {
    std::size_t marks = m_parts->record_node.size();
    for (std::size_t i = m_first_loop; i < m_end_loop; ++i) marks += m_loops[i].end - m_loops[i].start + 1;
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

PixelBox ChartItems::node_box() const {
    if (m_parts->nodes.pixels.empty()) return {};
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (PositionMap::Pixel const pixel : m_parts->nodes.pixels) {
        left = std::min<std::int64_t>(left, pixel.column);
        top = std::min<std::int64_t>(top, pixel.row);
        right = std::max<std::int64_t>(right, pixel.column + 1);
        bottom = std::max<std::int64_t>(bottom, pixel.row + 1);
    }
    return {left, top, right, bottom};
}

void ChartItems::loop_records(graph_data::LoopSpan loop, std::vector<std::uint32_t>& records) const {
    records.clear();
    for (std::size_t index = loop.start; index <= loop.end; ++index) {
        auto const [first, end] = m_parts->path_records_of[index];
        records.insert(records.end(), m_parts->path_records.begin() + first, m_parts->path_records.begin() + end);
    }
    // An id the loop holds twice marks its records once. A path along the table is in order already.
    if (!std::is_sorted(records.begin(), records.end())) std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
}

}  // namespace picture
