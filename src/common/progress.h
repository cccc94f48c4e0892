#pragma once
// How far a long run has got, for a front end that shows it: the page's progress bar. A console shows
// nothing, so there the hook is empty and compiles away; the WebAssembly build hands it to the page
// (progress_web.cpp).

#include <cstdint>

namespace common {

// The two long stretches of a run, in order: candidate loops tested, then rows of the picture written.
enum class Stage { candidates, rows };

#ifdef __EMSCRIPTEN__
void report_progress(Stage stage, std::uint64_t done, std::uint64_t total);
#else
inline void report_progress(Stage, std::uint64_t, std::uint64_t) {}
#endif

}  // namespace common
