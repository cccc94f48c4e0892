#include "common/verify.h"

#include <cstdlib>
#include <string>

#include "common/output.h"

namespace common {

void verify_failed(char const* premise, char const* file, int line) noexcept {
    std::string const text = std::string(file) + ":" + std::to_string(line) + ": premise failed: " + premise + "\n";
    // Room for the whole line, so that writing it cannot spill and throw; a write that fails loses the
    // line, and the abort still says that the process failed. Exhausted memory ends it here too.
    Output err(2, text.size());
    err << text;
    (void)err.flush();
    std::abort();
}

}  // namespace common
