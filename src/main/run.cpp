#include "main/run.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "graph_data/graph_data.h"
#include "loop_check/loop_check.h"
#include "picture/picture.h"

namespace app {

int run(common::Output& out) {
    out << "Starting...\n";
    common::flush_or_stop(out);

    graph_data::GraphData data = graph_data::read_data();
    graph_data::LoopList loops;
    if (data.path.size() >= 3) loop_check::test_loops(data.nodes, data.path, loops, out);
    common::flush_or_stop(out);

    std::string loop_list_text = loop_check::format_loop_list(loops);
    out << loop_list_text << '\n';
    common::flush_or_stop(out);

    common::Status const drawn =
        picture::draw_image(std::move(data.nodes), std::move(loops), std::move(loop_list_text), out);
    if (!drawn.ok()) throw common::Stop("Failed to draw graph: " + drawn.error().message);
    common::flush_or_stop(out);

    out << "Job done...\n";
    common::flush_or_stop(out);
    return 0;
}

void report_stop(common::Output& out, char const* what) {
    (void)out.flush();  // a broken standard output is what is being reported, often enough
    std::string_view const line = what;
    // Room for the whole line: a buffer that spilled would throw a second Stop if the write failed.
    common::Output err(2, line.size() + 1);
    err << line << '\n';
    (void)err.flush();  // nowhere is left to report this one
}

}  // namespace app
