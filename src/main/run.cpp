#include "main/run.h"

#include <string>
#include <string_view>

#include "graph_data/graph_data.h"
#include "session/session.h"

namespace app {

// The console's run is a session's, whose model goes when the run ends: one run sequence prints both.
int run(common::Output& out) {
    session::Session session;
    return session.run(out, [] { return graph_data::read_data(); });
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
