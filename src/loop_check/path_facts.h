#pragma once
// What the loop checks know about the path, worked out once for all its candidates.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "graph_data/graph_data.h"
#include "graph_data/id_index.h"
#include "loop_check/loop_check.h"

namespace loop_check {

// What the walks need to know about the path, worked out once: every check of every candidate is
// then a constant-time look-up, so the report is all that grows with the cube of the path length.
class PathFacts {
    using Id = graph_data::Id;
    static constexpr std::size_t no_position = SIZE_MAX;

public:
    // The path is kept by reference: a temporary one, const or not, would be gone before the first check.
    PathFacts(graph_data::NodeTable const&, graph_data::Path const&&) = delete;
    PathFacts(graph_data::NodeTable const& nodes, graph_data::Path const& path) : m_path(path) {
        // Only the path's ids are ever looked up, and the first record of each is the one every check
        // consults: one pass over the table finds them all.
        graph_data::IdIndex path_ids(path.size());
        for (Id const id : path) path_ids.add(id);
        std::vector<std::size_t> first_record(path_ids.size(), no_position);
        for (std::size_t record = 0; record < nodes.size(); ++record)
            if (std::optional<std::uint32_t> const number = path_ids.find(nodes[record].id))
                if (first_record[*number] == no_position) first_record[*number] = record;

        std::vector<std::size_t> sorted_of_id(path_ids.size(), no_position);
        std::vector<std::size_t> last_seen(path_ids.size(), no_position);
        m_links_of.resize(path.size(), no_position);
        m_previous.resize(path.size(), no_position);
        m_links_next.resize(path.size(), false);
        for (std::size_t j = 0; j < path.size(); ++j) {
            std::uint32_t const number = *path_ids.find(path[j]);
            m_previous[j] = std::exchange(last_seen[number], j);
            std::size_t const record = first_record[number];
            if (record == no_position) continue;
            if (sorted_of_id[number] == no_position) {
                sorted_of_id[number] = m_sorted_links.size();
                std::span<Id const> const links = nodes[record].links;
                std::vector<Id>& sorted = m_sorted_links.emplace_back(links.begin(), links.end());
                std::sort(sorted.begin(), sorted.end());
            }
            m_links_of[j] = sorted_of_id[number];
        }
        for (std::size_t j = 0; j + 1 < path.size(); ++j) m_links_next[j] = links_to(j, path[j + 1]);
    }

    // The checks of one step from path[j], made with the walk that started at position start, in
    // their fixed order; to_id_linked is the outcome of the link check.
    Verdict step(std::size_t start, std::size_t j, bool to_id_linked) const {
        if (m_links_of[j] == no_position) return Verdict::no_node;
        // Only from-ids are visited, so a repeat counts only when it stands at or after the start.
        if (m_previous[j] != no_position && m_previous[j] >= start) return Verdict::point_reused;
        return to_id_linked ? Verdict::good_loop : Verdict::no_link;
    }
    Verdict inner_step(std::size_t start, std::size_t j) const { return step(start, j, m_links_next[j]); }
    Verdict closing_step(std::size_t start, std::size_t j) const {
        return step(start, j, m_links_of[j] != no_position && links_to(j, m_path[start]));
    }

    graph_data::Path const& path() const { return m_path; }
    // What a step from path[j] finds whatever its start: whether path[j] has a record, whether that links
    // to path[j + 1], the last position before j of the same id, and the links of its first record,
    // sorted, repeats kept (none without one).
    bool has_node(std::size_t j) const { return m_links_of[j] != no_position; }
    bool links_next(std::size_t j) const { return m_links_next[j]; }
    std::optional<std::size_t> previous(std::size_t j) const {
        return m_previous[j] == no_position ? std::nullopt : std::optional(m_previous[j]);
    }
    std::span<Id const> sorted_links(std::size_t j) const {
        return has_node(j) ? std::span<Id const>(m_sorted_links[m_links_of[j]]) : std::span<Id const>();
    }

private:
    bool links_to(std::size_t j, Id to) const {
        if (m_links_of[j] == no_position) return false;
        auto const& links = m_sorted_links[m_links_of[j]];
        return std::binary_search(links.begin(), links.end(), to);
    }

    graph_data::Path const& m_path;
    std::vector<std::vector<Id>> m_sorted_links;  // per distinct path id that has a record
    std::vector<std::size_t> m_links_of;          // per path position: index into m_sorted_links
    std::vector<std::size_t> m_previous;          // per path position: last earlier position of its id
    std::vector<bool> m_links_next;               // per path position: linked to the next path id
};

}  // namespace loop_check
