#pragma once
// Runs the real program in a directory of its own and captures what it leaves behind.

#include <filesystem>
#include <string>
#include <vector>

#include "support/build_paths.h"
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
    std::string shell_command;             // run by /bin/sh in place of the program, to probe what it may do
    std::size_t file_size_limit = 0;       // bytes any one file may grow to (RLIMIT_FSIZE); 0 for none
    std::size_t address_space_limit = 0;   // bytes of address space (RLIMIT_AS, as `ulimit -v`); 0 for none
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

// Runs the program in `directory`. A program that cannot be started at all (missing, or built for
// another machine with no emulator to run it) throws at once.
RunResult run_app(std::filesystem::path const& directory, RunOptions const& options = {});

// The program that the tests start: this build's (app_path()), or the one that LOOPGRAPH_PROGRAM names, so
// that the same tests run against another build of it (the WebAssembly one under Node, by its wrapper).
std::filesystem::path program_path();

// The command line that starts `program`, before its own arguments: the program alone, or in a build
// for another machine the emulator that CMake runs the tests with (CMAKE_CROSSCOMPILING_EMULATOR),
// then the program. A child process started any other way would not run there.
std::vector<std::string> program_command(std::filesystem::path const& program = program_path());

// Whether programs run under an emulator, whose own needs (memory, a way to start the test binary
// again) are not those of the program.
bool under_emulator();

}  // namespace support
