#include "loop_check/report_size.h"

#include <string_view>

#include "common/id_text.h"
#include "graph_data/id_index.h"

namespace loop_check {
namespace {

using graph_data::Id;

std::uint64_t digits(Id id) {
    char text[common::id_digits];
    return common::id_text(id, text).size();
}

constexpr std::uint64_t header_framing = std::string_view("Testing Path: ").size() + std::string_view(" \n").size();
// A loop list line: " • Loop (", each open id followed by ", ", the closing id, ") is a cycle", a line feed.
constexpr std::uint64_t loop_line_framing = std::string_view(" \u2022 Loop (").size() + std::string_view(") is a cycle\n").size();
constexpr std::uint64_t loop_list_heading = std::string_view("List of loops:\n").size();

}  // namespace

// The header of path[s..t] is the framing, the closing id path[s], and every id of the stretch with a
// space: with c_j the digits of path[j] and one, the stretches of all ends t from s sum to
// H(s) = (n - 2 - s) c_s + c_{s+1} + c_{s+2} + H(s + 1), which the loop below adds up from the last start.
ReportTally::ReportTally(VerdictTable const& verdicts) : m_loop_list_bytes(loop_list_heading) {
    graph_data::Path const& path = verdicts.facts().path();
    std::size_t const n = path.size();
    m_digits_before.assign(n + 1, 0);
    for (std::size_t j = 0; j < n; ++j) m_digits_before[j + 1] = m_digits_before[j] + digits(path[j]);
    if (n < 3) return;
    m_candidates = candidate_count(n);
    auto const c = [&](std::size_t j) { return m_digits_before[j + 1] - m_digits_before[j] + 1; };
    std::uint64_t stretches = 0;  // H(start)
    for (std::size_t start = n - 2; start-- > 0;) {
        std::uint64_t const ends = n - 2 - start;
        stretches = saturating_add(stretches, saturating_add(ends * c(start), c(start + 1) + c(start + 2)));
        std::uint64_t const framed = ends * (header_framing + c(start) - 1);
        m_header_bytes = saturating_add(m_header_bytes, saturating_add(stretches, framed));

        // Ends up to the failing step are decided by their closing step, and the last of them may fail
        // as the step itself did; the ends past it take its verdict.
        std::optional<std::size_t> const failed = verdicts.failed_at(start);
        std::size_t const closing_last = failed ? std::min(*failed, n - 1) : n - 1;
        std::uint64_t const closed = closing_last >= start + 2 ? closing_last - start - 1 : 0;
        m_verdict_count[index(Verdict::no_link)] += closed;
        if (failed) m_verdict_count[index(verdicts.failed_verdict(start))] += ends - closed;
        if (closed == 0) continue;
        Verdict const last = verdicts.verdict({start, closing_last});
        if (last != Verdict::good_loop && last != Verdict::no_link) recount(Verdict::no_link, last);
    }
}

void ReportTally::recount(Verdict counted, Verdict verdict) {
    VERIFY(m_verdict_count[index(counted)] > 0);
    --m_verdict_count[index(counted)];
    ++m_verdict_count[index(verdict)];
}

void ReportTally::add_good_loop(graph_data::LoopSpan loop) {
    recount(Verdict::no_link, Verdict::good_loop);
    std::uint64_t const ids = loop.end - loop.start + 1;
    std::uint64_t const open_digits = m_digits_before[loop.end + 1] - m_digits_before[loop.start];
    std::uint64_t const closing_digits = m_digits_before[loop.start + 1] - m_digits_before[loop.start];
    m_loop_list_bytes = saturating_add(m_loop_list_bytes, loop_line_framing + open_digits + 2 * ids + closing_digits);
}

std::uint64_t ReportTally::candidate_bytes() const {
    std::uint64_t bytes = m_header_bytes;
    for (Verdict const verdict : {Verdict::good_loop, Verdict::no_node, Verdict::point_reused, Verdict::no_link})
        bytes = saturating_add(bytes, saturating_mul(m_verdict_count[index(verdict)], verdict_text(verdict).size()));
    return bytes;
}

void find_good_loops(VerdictTable const& verdicts, std::function<void(graph_data::LoopSpan)> const& found) {
    graph_data::Path const& path = verdicts.facts().path();
    graph_data::IdIndex ids(path.size());
    std::vector<std::uint32_t> number(path.size());
    for (std::size_t j = 0; j < path.size(); ++j) number[j] = ids.add(path[j]).first;
    constexpr std::size_t nowhere = SIZE_MAX;
    std::vector<std::size_t> last(ids.size(), nowhere);  // by id's number: its last position so far
    for (std::size_t end = 0; end < path.size(); ++end) {
        last[number[end]] = end;
        std::span<Id const> const links = verdicts.facts().sorted_links(end);
        for (std::size_t k = 0; k < links.size(); ++k) {
            if (k > 0 && links[k] == links[k - 1]) continue;
            std::optional<std::uint32_t> const link = ids.find(links[k]);
            if (!link) continue;
            std::size_t const start = last[*link];
            if (start == nowhere || start + 2 > end) continue;
            if (verdicts.verdict({start, end}) == Verdict::good_loop) found({start, end});
        }
    }
}

ReportSize report_size(graph_data::NodeTable const& nodes, graph_data::Path const& path) {
    PathFacts const facts(nodes, path);
    VerdictTable const verdicts(facts);
    ReportTally tally(verdicts);
    find_good_loops(verdicts, [&](graph_data::LoopSpan loop) { tally.add_good_loop(loop); });
    return {tally.candidates(), tally.good_loops(), tally.candidate_bytes(), tally.loop_list_bytes()};
}

}  // namespace loop_check
