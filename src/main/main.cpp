#include <csignal>
#include <new>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

#include "common/output.h"
#include "common/result.h"
#include "main/run.h"

int main() {
#ifdef _WIN32
    // Text mode would turn every '\n' into CR LF; lines end in a single LF on every system.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // A reader that goes away, or a file size limit, must be a failed write we report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    common::widen_pipe(1);
#endif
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
