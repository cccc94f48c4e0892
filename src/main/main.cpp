#include <csignal>
#include <new>

#include "common/output.h"
#include "common/result.h"
#include "main/run.h"

int main() {
    // A reader that goes away, or a file size limit, must be a failed write we report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    common::Output out(1);
    try {
        return app::run(out);
    } catch (common::Stop const& stop) {
        app::report_stop(out, stop.what());
    } catch (std::bad_alloc const&) {
        app::report_stop(out, "out of memory");
    }
    return 101;
}
