/*
 * Walks a path once from each start, writing ids and a verdict for every stretch of three or more
 * ids, and renders the stretches that closed as a list of text lines. PathFacts answers each step,
 * so a walk only has to carry its first failure forward. The recorded spans are positions, not
 * ids, so the list functions need the same path that was tested. One line formatter serves both
 * the streamed list and the single string.
 */
#include "loop_check/loop_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/id_text.h"
#include "common/progress.h"
#include "loop_check/candidate_lines.h"
#include "loop_check/candidates.h"
#include "loop_check/path_facts.h"

namespace loop_check {
namespace {

using graph_data::Id;

void append_id(std::string& text, Id id) {
    char digits[common::id_digits];
    text.append(common::id_text(id, digits));
}

}  // namespace

// report_size.cpp multiplies the lengths of these texts by its verdict counts, so a changed
// wording alters the predicted size too.
std::string_view verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::good_loop: return "Is A Good Loop \n\n";
        case Verdict::no_node: return "There is no node with id that is found in path\n\n";
        case Verdict::point_reused: return "Point was used more then 1 time\n\n";
        case Verdict::no_link: return "path list is not a complete / viable line to make a cicle\n\n";
    }
    return {};
}

void test_loops(graph_data::NodeTable const& nodes, graph_data::Path const& path, graph_data::LoopList& loops,
                common::Output& out) {
    if (path.size() < 3) return;
    PathFacts const facts(nodes, path);
    test_loops(facts, loops, out);
}

void test_loops(PathFacts const& facts, graph_data::LoopList& loops, common::Output& out) {
    graph_data::Path const& path = facts.path();
    if (path.size() < 3) return;
    CandidateLines lines;
    // A path of n ids has n - 2 - start candidates from each start: (n - 1)(n - 2) / 2 in all.
    std::uint64_t const candidates = candidate_count(path.size());
    std::uint64_t tested = 0;
    for (std::size_t start = 0; start + 2 < path.size(); ++start) {
        common::report_progress(common::Stage::candidates, tested, candidates);
        // For 5 ids the starts 0, 1 and 2 add 3, 2 and 1, which makes the 6 candidates.
        tested += path.size() - 2 - start;
        // All candidates from one start share their steps up to the last: one walk serves them all.
        lines.start(path[start]);
        std::optional<Verdict> failed_step;
        for (std::size_t end = start; end < path.size(); ++end) {
            lines.add(path[end]);
            if (end >= start + 2) {
                // failed_step covers only steps before end, since the step from end is checked
                // further down. If path[2] does not link to path[3], candidate 0..2 is still
                // judged by its closing step, while 0..3 takes no_link.
                Verdict const verdict = failed_step ? *failed_step : facts.closing_step(start, end);
                lines.write(out, verdict);
                if (verdict == Verdict::good_loop) loops.push_back({start, end});
            }
            // The last id has no next one to step to, and after a failure later steps cannot
            // change the verdict.
            if (!failed_step && end + 1 < path.size()) {
                if (Verdict const verdict = facts.inner_step(start, end); verdict != Verdict::good_loop)
                    failed_step = verdict;
            }
        }
    }
    common::report_progress(common::Stage::candidates, candidates, candidates);
}

std::size_t loop_list_line_count(graph_data::LoopList const& loops) { return loops.size() + 1; }

void loop_list_line(graph_data::Path const& path, graph_data::LoopList const& loops, std::size_t k,
                    std::string& line) {
    if (k == 0) {
        line.assign("List of loops:");
        return;
    }
    // k must be below the line count. Ids 7, 8, 9 give "Loop (7, 8, 9, 7) is a cycle" after the
    // bullet.
    std::span<Id const> const ids = graph_data::open_ids(path, loops[k - 1]);
    line.assign(" \u2022 Loop (");
    for (Id id : ids) {
        append_id(line, id);
        line.append(", ");
    }
    append_id(line, ids.front());  // the closing id, the last one of the loop
    line.append(") is a cycle");
}

void write_loop_list(graph_data::Path const& path, graph_data::LoopList const& loops, common::Output& out) {
    std::string line;
    for (std::size_t k = 0; k < loop_list_line_count(loops); ++k) {
        loop_list_line(path, loops, k, line);
        out << line << '\n';
    }
}

std::string format_loop_list(graph_data::Path const& path, graph_data::LoopList const& loops) {
    std::string text;
    {
        common::Output out(text, 4096);
        write_loop_list(path, loops, out);
        (void)out.flush();  // a string takes whatever it is given
    }
    return text;
}

}  // namespace loop_check
