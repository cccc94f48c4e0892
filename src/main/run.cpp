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

    loop_check::write_loop_list(data.path, loops, out);
    out << '\n';
    common::flush_or_stop(out);

    picture::TextLines const loop_list_text{
        loop_check::loop_list_line_count(loops),
        [&](std::size_t k, std::string& line) { loop_check::loop_list_line(data.path, loops, k, line); }};
    common::Status const drawn = picture::draw_image(std::move(data.nodes), data.path, loops, loop_list_text, out);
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
