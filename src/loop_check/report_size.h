#pragma once
// How long the loop report is, in candidates, lines and bytes, counted without writing it: a path of
// 3,000 ids prints 35.9 GB, which a front end warns of before the run.

#include <cstdint>
#include <functional>
#include <vector>

#include "graph_data/graph_data.h"
#include "loop_check/verdicts.h"

namespace loop_check {

// Byte counts saturate: a path of millions of ids would print more than 2^64 bytes.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// The candidates' lines (each a header, a verdict and an empty line) and the loop list text ("List of
// loops:" and a line per good loop). Made with every verdict that a walk can decide at once counted, and
// each candidate that its closing link decides counted as not linked, until add_good_loop says otherwise.
class ReportTally {
public:
    explicit ReportTally(VerdictTable const&&) = delete;
    explicit ReportTally(VerdictTable const& verdicts);

    // Once for each good loop, in any order.
    void add_good_loop(graph_data::LoopSpan loop);

    std::uint64_t candidates() const { return m_candidates; }
    std::uint64_t good_loops() const { return m_verdict_count[index(Verdict::good_loop)]; }
    std::uint64_t candidate_bytes() const;
    std::uint64_t loop_list_bytes() const { return m_loop_list_bytes; }

private:
    static std::size_t index(Verdict verdict) { return static_cast<std::size_t>(verdict); }
    // One candidate counted with one verdict has the other.
    void recount(Verdict counted, Verdict verdict);

    std::uint64_t m_candidates = 0;
    std::uint64_t m_header_bytes = 0;
    std::uint64_t m_verdict_count[4] = {};  // by Verdict
    std::uint64_t m_loop_list_bytes = 0;
    std::vector<std::uint64_t> m_digits_before;  // by position: the digits of the path's ids before it
};

// Calls found(loop) for every good loop of the path, in order of their ends, having tested only the
// candidates whose closing id is among the links of the end's record: for each end and each link, the
// last position of the link's id before the end, for any earlier start holds that id twice. The cost
// follows the path and its records' links, not the candidates.
void find_good_loops(VerdictTable const& verdicts, std::function<void(graph_data::LoopSpan)> const& found);

// The report of test_loops on the path and the loop list text after it, from the table and path alone.
struct ReportSize {
    std::uint64_t candidates = 0;
    std::uint64_t good_loops = 0;
    std::uint64_t candidate_bytes = 0;
    std::uint64_t loop_list_bytes = 0;
    bool operator==(ReportSize const&) const = default;
};
ReportSize report_size(graph_data::NodeTable const& nodes, graph_data::Path const& path);

}  // namespace loop_check
