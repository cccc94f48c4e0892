#pragma once

#include "common/output.h"

namespace app {

// The whole job, in its fixed order, printing to out. Returns the exit status of a completed run;
// throws common::Stop when the run has to stop early.
int run(common::Output& out);

// Flushes what standard output still holds, then writes the stop diagnostic on standard error.
void report_stop(common::Output& out, char const* what);

}  // namespace app
