#include "support/run_app.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/emulator.h"

namespace support {
namespace {

constexpr char stdout_file[] = "stdout.txt";

std::string read_all(int fd, std::size_t limit = std::string::npos) {
    std::string text;
    char buffer[65536];
    while (text.size() < limit) {
        std::size_t const want = std::min(sizeof buffer, limit - text.size());
        ssize_t const n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Why a child could not become the program, sent to the parent through a pipe that closes on exec: the
// parent hears nothing once the program runs, and the failure at once if it cannot.
enum class StartStep : int { enter_directory, exec };
struct StartFailure {
    StartStep step;
    int error;
};

[[noreturn]] void fail_start(int report_fd, StartStep step) {
    StartFailure const failure{step, errno};
    while (::write(report_fd, &failure, sizeof failure) < 0 && errno == EINTR) {}
    ::_exit(127);
}

[[noreturn]] void exec_child(std::filesystem::path const& directory, std::vector<char*> const& argv,
                             RunOptions const& options, int report_fd) {
    // Group first: once the user has changed, the process may no longer change its group.
    if (options.user_id != 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(options.user_id) != 0 || ::setuid(options.user_id) != 0))
        ::_exit(cannot_switch_user);
    if (::chdir(directory.c_str()) != 0) fail_start(report_fd, StartStep::enter_directory);
    for (std::string const& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::signal(SIGPIPE, SIG_DFL);  // the program must guard itself, not inherit a guard from the tests
    if (options.file_size_limit != 0) {
        rlimit const limit{options.file_size_limit, options.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit != 0) {
        rlimit const limit{options.address_space_limit, options.address_space_limit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // execv, not execvp: on a file it cannot run, execvp, like a shell, would start /bin/sh to read
    // it as a script, and a binary for another machine read as a script can run for a very long time.
    ::execv(argv[0], argv.data());
    fail_start(report_fd, StartStep::exec);
}

// Another user may not be able to reach the build folder (a checkout in /root, which only root may
// enter), so such a run gets its own copy of the program in a temp folder that anyone may enter.
class ReachableCopy {
public:
    explicit ReachableCopy(unsigned user_id) {
        if (user_id == 0) return;
        namespace fs = std::filesystem;
        fs::path const& dir = m_dir.emplace().path();
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        m_program = dir / program_path().filename();
        fs::copy_file(program_path(), m_program);
    }
    std::filesystem::path const& program() const { return m_program; }

private:
    std::optional<TempDir> m_dir;
    std::filesystem::path m_program = program_path();
};

}  // namespace

std::filesystem::path program_path() {
    char const* const other = std::getenv("LOOPGRAPH_PROGRAM");
    return other && *other ? std::filesystem::path(other) : app_path();
}

std::vector<std::string> program_command(std::filesystem::path const& program) {
    std::vector<std::string> command;
    std::string_view lines = emulator_lines;
    while (!lines.empty()) {
        std::size_t const end = lines.find('\n');
        command.emplace_back(lines.substr(0, end));
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    command.push_back(program.string());
    return command;
}

bool under_emulator() { return emulator_lines[0] != '\0'; }

RunResult run_app(std::filesystem::path const& directory, RunOptions const& options) {
    ReachableCopy const copy(options.user_id);
    std::vector<std::string> command{"/bin/sh", "-c", options.shell_command};
    if (options.shell_command.empty()) {
        command = program_command(copy.program());
        command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    }
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2], report_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0 || ::pipe2(report_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t const child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int out_fd = out_pipe[1];
        if (options.stdout_kind == StdoutKind::dev_full) out_fd = ::open("/dev/full", O_WRONLY);
        if (options.stdout_kind == StdoutKind::file)
            out_fd = ::open((directory / stdout_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out_fd, 1);
        ::dup2(err_pipe[1], 2);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        ::close(report_pipe[0]);
        exec_child(directory, argv, options, report_pipe[1]);
    }
    ::close(report_pipe[1]);
    StartFailure failure{};
    ssize_t reported = 0;
    while ((reported = ::read(report_pipe[0], &failure, sizeof failure)) < 0 && errno == EINTR) {}
    ::close(report_pipe[0]);
    if (reported == static_cast<ssize_t>(sizeof failure)) {
        for (int const fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
        std::string const what = failure.step == StartStep::exec ? "cannot start " + command.front()
                                                                 : "cannot enter " + directory.string();
        throw std::runtime_error(what + ": " + std::strerror(failure.error));
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    RunResult result;
    if (options.stdout_kind == StdoutKind::closed_pipe) {
        result.out = read_all(out_pipe[0], options.keep_bytes);
        ::close(out_pipe[0]);
    } else {
        result.out = read_all(out_pipe[0]);
        if (options.stdout_kind == StdoutKind::captured) result.stdout_pipe_bytes = ::fcntl(out_pipe[0], F_GETPIPE_SZ);
        ::close(out_pipe[0]);
    }
    result.err = read_all(err_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (options.stdout_kind == StdoutKind::file) {
        std::ifstream in(directory / stdout_file, std::ios::binary);
        result.out.assign(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(directory / stdout_file);
    }
    return result;
}

}  // namespace support
