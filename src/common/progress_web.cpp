// The progress hook of the WebAssembly build: the page's worker sets Module.onProgress and posts what it
// hears to the page, as often as a progress bar can show it; the console program under Node sets none.

#include "common/progress.h"

#include <emscripten.h>

// Counts pass as doubles, which hold every count a run can reach (under 2^53) exactly.
EM_JS(void, loopgraph_post_progress, (int stage, double done, double total), {
    if (Module["onProgress"]) Module["onProgress"](stage, done, total);
});

namespace common {

void report_progress(Stage stage, std::uint64_t done, std::uint64_t total) {
    loopgraph_post_progress(stage == Stage::candidates ? 0 : 1, static_cast<double>(done), static_cast<double>(total));
}

}  // namespace common
