// Runs a command several times, its standard output into a pipe that is read to the end and thrown
// away, as a program reading the report would, and prints the fastest wall time (start to exit), the
// smallest processor time (user + system) and the largest peak resident set of its runs, as
// "wall_ms cpu_ms peak_kib". On a shared machine the processor time is the steadier of the two times.
// Fails if any run fails.
//
//   measure_run RUNS COMMAND [ARGS...]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

struct Sample {
    double wall_ms = 0.0;
    double cpu_ms = 0.0;
    long peak_kib = 0;  // ru_maxrss is in KiB on Linux
};

std::optional<Sample> run_once(char** command) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    auto const start = std::chrono::steady_clock::now();
    pid_t const child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (dup2(pipe_ends[1], STDOUT_FILENO) < 0) _exit(127);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execvp(command[0], command);
        std::fprintf(stderr, "cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    close(pipe_ends[1]);
    static char drain[1 << 16];
    while (read(pipe_ends[0], drain, sizeof drain) > 0) {
    }
    close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return std::nullopt;
    auto const end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not exit with status 0 (wait status %d)\n", command[0], status);
        return std::nullopt;
    }
    auto const ms = [](timeval t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return Sample{std::chrono::duration<double, std::milli>(end - start).count(),
                  ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    int const runs = argc > 2 ? std::atoi(argv[1]) : 0;
    if (runs < 1) {
        std::fprintf(stderr, "usage: %s RUNS COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    std::optional<Sample> best;
    for (int i = 0; i < runs; ++i) {
        std::optional<Sample> const sample = run_once(argv + 2);
        if (!sample) return 1;
        if (!best) best = sample;
        best->wall_ms = std::min(best->wall_ms, sample->wall_ms);
        best->cpu_ms = std::min(best->cpu_ms, sample->cpu_ms);
        best->peak_kib = std::max(best->peak_kib, sample->peak_kib);
    }
    std::printf("%.1f %.1f %ld\n", best->wall_ms, best->cpu_ms, best->peak_kib);
    return 0;
}
