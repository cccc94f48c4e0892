#pragma once
// Runs the real program in a directory of its own and captures what it leaves behind.

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace support {

enum class StdoutKind {
    captured,     // a pipe read to its end
    dev_full,     // every write fails with "no space left"
    closed_pipe,  // a pipe whose reader stops after keep_bytes bytes and closes it
    file,         // a file beside the data file, read back afterwards
};

struct RunOptions {
    StdoutKind stdout_kind = StdoutKind::captured;
    std::size_t keep_bytes = 0;            // for closed_pipe
    std::vector<std::string> arguments;    // passed after the program name
    std::vector<std::string> environment;  // extra NAME=value entries
    std::string shell_prefix;              // e.g. "ulimit -v 200000;": the program then runs under /bin/sh
    std::size_t file_size_limit = 0;       // bytes any one file may grow to (RLIMIT_FSIZE); 0 for none
    unsigned user_id = 0;                  // a user (and group) of that number to run as; needs root; 0 for ours
};

// Exit status of a child that could not take on RunOptions.user_id.
inline constexpr int cannot_switch_user = 126;

struct RunResult {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if any
    std::string out;
    std::string err;
    int stdout_pipe_bytes = 0;  // the capacity of the pipe standard output went into, when it was captured
};

RunResult run_app(std::filesystem::path const& directory, RunOptions const& options = {});

}  // namespace support
