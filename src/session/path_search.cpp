#include "session/path_search.h"

#include <algorithm>

#include "loop_check/candidates.h"

namespace session {

using graph_data::Id;
using loop_check::Candidate;

PathSearch::PathSearch(graph_data::Path const& path, graph_data::LoopList const& loops)
    : m_path(path), m_loops(loops), m_ids(path.size()) {
    std::vector<std::uint32_t> number(path.size());
    for (std::size_t j = 0; j < path.size(); ++j) number[j] = m_ids.add(path[j]).first;
    m_first_position.assign(m_ids.size() + 1, 0);
    for (std::uint32_t const k : number) ++m_first_position[k + 1];
    for (std::size_t k = 0; k < m_ids.size(); ++k) m_first_position[k + 1] += m_first_position[k];
    m_positions.resize(path.size());
    std::vector<std::size_t> next(m_first_position.begin(), m_first_position.end() - 1);
    for (std::size_t j = 0; j < path.size(); ++j) m_positions[next[number[j]]++] = j;
}

std::span<std::size_t const> PathSearch::positions(Id id) const {
    std::optional<std::uint32_t> const number = m_ids.find(id);
    if (!number) return {};
    return std::span<std::size_t const>(m_positions)
        .subspan(m_first_position[*number], m_first_position[*number + 1] - m_first_position[*number]);
}

std::optional<std::size_t> PathSearch::first_at_or_after(std::span<std::size_t const> positions, std::size_t start) {
    auto const found = std::lower_bound(positions.begin(), positions.end(), start);
    return found == positions.end() ? std::nullopt : std::optional(*found);
}

// Starts s from just after the position before p up to p itself find p first: those up to p - 2 hold it
// in every candidate from the one ending at p on, n - p of them; the two nearest p hold it in all of
// theirs, n - 2 - s.
std::uint64_t PathSearch::candidates_holding(Id id) const {
    std::size_t const n = m_path.size();
    if (n < 3) return 0;
    std::uint64_t count = 0;
    std::size_t first_start = 0;  // of the starts that find the next position first
    for (std::size_t const p : positions(id)) {
        std::size_t const last_start = std::min(p, n - 3);
        for (std::size_t s = first_start; s <= last_start;) {
            if (s + 2 <= p) {
                std::size_t const far_end = std::min(last_start, p - 2);  // the starts two or more before p
                count += std::uint64_t{far_end - s + 1} * (n - p);
                s = far_end + 1;
            } else {
                count += n - 2 - s;
                ++s;
            }
        }
        first_start = p + 1;
        if (first_start > n - 3) break;
    }
    return count;
}

std::optional<std::uint64_t> PathSearch::candidate_holding(Id id, std::uint64_t from, Direction direction) const {
    std::size_t const n = m_path.size();
    std::uint64_t const count = loop_check::candidate_count(n);
    std::span<std::size_t const> const at = positions(id);
    if (count == 0 || at.empty()) return std::nullopt;
    if (direction == Direction::forward) {
        if (from >= count) return std::nullopt;
        Candidate const c = loop_check::candidate_at(n, from);
        std::optional<std::size_t> const p = first_at_or_after(at, c.start);
        if (!p) return std::nullopt;  // nor at any later start
        return loop_check::candidate_number(n, {c.start, std::max(c.end, *p)});
    }
    Candidate const c = loop_check::candidate_at(n, std::min(from, count - 1));
    std::optional<std::size_t> const p = first_at_or_after(at, c.start);
    if (p && *p <= c.end) return loop_check::candidate_number(n, c);
    // The last candidate of an earlier start holds it when it stands at or after that start.
    if (c.start == 0) return std::nullopt;
    std::size_t const start = std::min(c.start - 1, at.back());
    return loop_check::candidate_number(n, {start, n - 1});
}

std::size_t PathSearch::same_start_end(std::size_t i) const {
    std::size_t const start = m_loops[i].start;
    return static_cast<std::size_t>(
        std::partition_point(m_loops.begin() + static_cast<std::ptrdiff_t>(i), m_loops.end(),
                             [&](graph_data::LoopSpan const& loop) { return loop.start == start; }) -
        m_loops.begin());
}

std::size_t PathSearch::same_start_first(std::size_t i) const {
    std::size_t const start = m_loops[i].start;
    return static_cast<std::size_t>(
        std::partition_point(m_loops.begin(), m_loops.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](graph_data::LoopSpan const& loop) { return loop.start < start; }) -
        m_loops.begin());
}

// The loops are in candidate order: by start, and within a start by end. Those of one start that hold
// id are the ones that end at its first position at or after the start, or later.
std::uint64_t PathSearch::loops_holding(Id id) const {
    std::span<std::size_t const> const at = positions(id);
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < m_loops.size();) {
        std::size_t const end = same_start_end(i);
        std::optional<std::size_t> const p = first_at_or_after(at, m_loops[i].start);
        if (!p) break;
        auto const first_holding = std::partition_point(
            m_loops.begin() + static_cast<std::ptrdiff_t>(i), m_loops.begin() + static_cast<std::ptrdiff_t>(end),
            [&](graph_data::LoopSpan const& loop) { return loop.end < *p; });
        count += static_cast<std::size_t>(m_loops.begin() + static_cast<std::ptrdiff_t>(end) - first_holding);
        i = end;
    }
    return count;
}

std::optional<std::size_t> PathSearch::loop_holding(Id id, std::uint64_t from, Direction direction) const {
    std::size_t const n = m_path.size();
    std::span<std::size_t const> const at = positions(id);
    if (at.empty() || m_loops.empty()) return std::nullopt;
    auto const number = [&](graph_data::LoopSpan const& loop) { return loop_check::candidate_number(n, {loop.start, loop.end}); };
    // The first loop numbered from or later.
    std::size_t const after = static_cast<std::size_t>(
        std::partition_point(m_loops.begin(), m_loops.end(), [&](auto const& loop) { return number(loop) < from; }) -
        m_loops.begin());
    if (direction == Direction::forward) {
        for (std::size_t i = after; i < m_loops.size();) {
            std::size_t const end = same_start_end(i);
            std::optional<std::size_t> const p = first_at_or_after(at, m_loops[i].start);
            if (!p) return std::nullopt;  // nor at any later start
            auto const holding = std::partition_point(
                m_loops.begin() + static_cast<std::ptrdiff_t>(i), m_loops.begin() + static_cast<std::ptrdiff_t>(end),
                [&](graph_data::LoopSpan const& loop) { return loop.end < *p; });
            if (holding != m_loops.begin() + static_cast<std::ptrdiff_t>(end))
                return static_cast<std::size_t>(holding - m_loops.begin());
            i = end;
        }
        return std::nullopt;
    }
    // The last loop numbered from or earlier, then the last of each earlier start: of one start, the
    // longest holds id when any does.
    std::size_t i = after < m_loops.size() && number(m_loops[after]) == from ? after + 1 : after;
    while (i > 0) {
        std::size_t const last = i - 1;
        std::optional<std::size_t> const p = first_at_or_after(at, m_loops[last].start);
        if (p && m_loops[last].end >= *p) return last;
        i = same_start_first(last);
    }
    return std::nullopt;
}

}  // namespace session
