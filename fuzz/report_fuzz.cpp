// The console report on arbitrary data: the fast loop checks must print and find exactly what the
// plain checks do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "loop_check/literal_loops.h"
#include "loop_check/loop_check.h"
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
    if (loop_check::format_loop_list(parsed.path, fast_loops).size() < 15) __builtin_trap();
    return 0;
}
