#pragma once
// The candidates and the good loops that hold an id, found from where the id stands in the path rather
// than by a scan of the report.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graph_data/graph_data.h"
#include "graph_data/id_index.h"

namespace session {

enum class Direction { forward, backward };

// Candidate path[s..t] holds x when x stands at some position of s .. t: with p the first position of x
// at or after s, the candidates from s that hold it are those that end at p or later. A good loop is such
// a candidate. Every answer costs the positions of x, or the starts of the loops, never the candidates.
class PathSearch {
public:
    // Keeps both: temporaries would be gone before the first search.
    PathSearch(graph_data::Path const&&, graph_data::LoopList const&) = delete;
    PathSearch(graph_data::Path const&, graph_data::LoopList const&&) = delete;
    PathSearch(graph_data::Path const& path, graph_data::LoopList const& loops);

    std::uint64_t candidates_holding(graph_data::Id id) const;
    // The first candidate numbered from or later that holds id (forward), or the last one numbered from
    // or earlier (backward).
    std::optional<std::uint64_t> candidate_holding(graph_data::Id id, std::uint64_t from, Direction direction) const;

    std::uint64_t loops_holding(graph_data::Id id) const;
    // The same among the good loops, by candidate number; the loop's index in the loop list.
    std::optional<std::size_t> loop_holding(graph_data::Id id, std::uint64_t from, Direction direction) const;

private:
    // Where id stands in the path, in order.
    std::span<std::size_t const> positions(graph_data::Id id) const;
    // The first of them at or after start.
    static std::optional<std::size_t> first_at_or_after(std::span<std::size_t const> positions, std::size_t start);
    // The loops from index i on, or up to i, that share loop i's start.
    std::size_t same_start_end(std::size_t i) const;
    std::size_t same_start_first(std::size_t i) const;

    graph_data::Path const& m_path;
    graph_data::LoopList const& m_loops;
    graph_data::IdIndex m_ids;
    std::vector<std::size_t> m_first_position;  // by id's number, and one past: where its positions begin
    std::vector<std::size_t> m_positions;       // every position, grouped by id, each group in order
};

}  // namespace session
