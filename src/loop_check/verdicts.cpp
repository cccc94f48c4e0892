#include "loop_check/verdicts.h"

#include <algorithm>

namespace loop_check {

// An inner step from path[j] fails on its own when path[j] has no record or does not link to path[j + 1];
// it fails for a walk from start when path[j] repeats an id at or after start, that is, when an id
// occurring at some position p >= start occurs again at j. So, from the last start down, the first
// failing step is the nearer of the first step that fails on its own and the first repeat.
VerdictTable::VerdictTable(PathFacts const& facts) : m_facts(facts) {
    std::size_t const n = facts.path().size();
    m_failed_at.assign(n, no_failure);
    m_failed_verdict.assign(n, Verdict::good_loop);
    // Inner steps stand at 0 .. n - 2; the last id is only ever the end of a candidate.
    std::vector<std::size_t> next_same(n, no_failure);  // by position: the next position of its id
    for (std::size_t j = 0; j + 1 < n; ++j)
        if (std::optional<std::size_t> const before = facts.previous(j)) next_same[*before] = j;
    std::size_t fails_alone = no_failure;
    std::size_t first_repeat = no_failure;
    for (std::size_t start = n; start-- > 0;) {
        if (start + 1 < n && !(facts.has_node(start) && facts.links_next(start))) fails_alone = start;
        first_repeat = std::min(first_repeat, next_same[start]);
        std::size_t const failed = std::min(fails_alone, first_repeat);
        if (failed == no_failure) continue;
        m_failed_at[start] = failed;
        m_failed_verdict[start] = facts.inner_step(start, failed);
        VERIFY(m_failed_verdict[start] != Verdict::good_loop);
    }
}

}  // namespace loop_check
