// The console report on arbitrary data: the fast loop checks must print and find exactly what the
// plain checks do, and so must the report written again from the verdicts looked up at once, and
// counted without being written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "loop_check/candidate_lines.h"
#include "loop_check/candidates.h"
#include "loop_check/literal_loops.h"
#include "loop_check/loop_check.h"
#include "loop_check/report_size.h"
#include "loop_check/verdicts.h"
#include "support/loops.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    graph_data::GraphData parsed;
    try {
        parsed = graph_data::parse_data(std::string_view(reinterpret_cast<char const*>(data), size));
    } catch (common::Stop const&) {
        return 0;
    }
    // The report grows with the cube of the path; longer paths only cost time, not coverage.
    if (parsed.path.size() > 80) return 0;

    std::string fast_text;
    graph_data::LoopList fast_loops;
    {
        common::Output out(fast_text, 256);
        loop_check::test_loops(parsed.nodes, parsed.path, fast_loops, out);
        if (!out.flush()) __builtin_trap();
    }
    std::string plain_text;
    support::IdLoops plain_loops;
    literal::test_loops(parsed.nodes, parsed.path, plain_loops, plain_text);
    if (fast_text != plain_text || support::loop_ids(parsed.path, fast_loops) != plain_loops) __builtin_trap();
    std::string const loop_list = loop_check::format_loop_list(parsed.path, fast_loops);
    if (loop_list.size() < 15) __builtin_trap();

    loop_check::PathFacts const facts(parsed.nodes, parsed.path);
    loop_check::VerdictTable const verdicts(facts);
    std::string again;
    {
        common::Output out(again, 256);
        loop_check::CandidateLines lines;
        for (std::size_t s = 0; s + 2 < parsed.path.size(); ++s) {
            lines.start(parsed.path[s]);
            for (std::size_t t = s; t < parsed.path.size(); ++t) {
                lines.add(parsed.path[t]);
                if (t >= s + 2) lines.write(out, verdicts.verdict({s, t}));
            }
        }
        if (!out.flush()) __builtin_trap();
    }
    if (again != fast_text) __builtin_trap();
    loop_check::ReportSize const counted{loop_check::candidate_count(parsed.path.size()), fast_loops.size(),
                                         fast_text.size(), loop_list.size()};
    if (loop_check::report_size(parsed.nodes, parsed.path) != counted) __builtin_trap();
    return 0;
}
