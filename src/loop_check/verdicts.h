#pragma once
// The verdict of any candidate, found at once rather than by a walk.

#include <cstddef>
#include <optional>
#include <vector>

#include "loop_check/candidates.h"
#include "loop_check/loop_check.h"
#include "loop_check/path_facts.h"

namespace loop_check {

// A walk from a start fails, if it does, at its first inner step that fails (a step from path[j] to
// path[j + 1]), and every candidate from that start that holds the step takes its verdict; any other
// candidate ends with its closing step. So the first failing inner step of each start decides them all.
class VerdictTable {
public:
    // The facts are kept: a temporary would be gone before the first verdict.
    explicit VerdictTable(PathFacts const&&) = delete;
    explicit VerdictTable(PathFacts const& facts);

    // What the report says of the candidate: what test_loops prints for it.
    Verdict verdict(Candidate candidate) const {
        std::size_t const failed = m_failed_at[candidate.start];
        if (failed < candidate.end) return m_failed_verdict[candidate.start];
        return m_facts.closing_step(candidate.start, candidate.end);
    }
    // The first inner step of a walk from start that fails, and its verdict; none when every one passes.
    std::optional<std::size_t> failed_at(std::size_t start) const {
        return m_failed_at[start] == no_failure ? std::nullopt : std::optional(m_failed_at[start]);
    }
    Verdict failed_verdict(std::size_t start) const { return m_failed_verdict[start]; }

    PathFacts const& facts() const { return m_facts; }

private:
    static constexpr std::size_t no_failure = SIZE_MAX;  // past every end

    PathFacts const& m_facts;
    std::vector<std::size_t> m_failed_at;  // by start
    std::vector<Verdict> m_failed_verdict;  // by start; good_loop where none fails
};

}  // namespace loop_check
