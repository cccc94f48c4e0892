// The Windows build writing to a console. Wine makes a console of a terminal and shows it there in the
// locale's encoding, so on a pseudo-terminal in a UTF-8 locale every character the program wrote must
// arrive as itself, the bullets of the loop list included; UTF-8 bytes handed to a console as they are
// would be read in its code page and arrive as other characters. scripts/windows-test.sh names the
// executable; otherwise these tests skip.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/run_app.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

namespace {

struct ConsoleRun {
    int status = -1;
    std::string shown;  // what reached the terminal
};

// Runs the executable under Wine with a pseudo-terminal as its standard input, output and error.
ConsoleRun run_on_terminal(std::string const& exe, std::filesystem::path const& dir) {
    int terminal = -1;
    pid_t const pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        if (::chdir(dir.c_str()) == 0) ::execlp("wine", "wine", exe.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ConsoleRun run;
    // Until the terminal closes; a process that Wine started may hold it open after the run, so
    // once the program has ended, a pause in the output ends the reading too.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::optional<int> wait_status;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{terminal, POLLIN, 0};
        int const polled = ::poll(&ready, 1, 200);
        if (polled > 0) {
            char buffer[4096];
            ssize_t const n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;  // EIO: every end of the terminal's other side is closed
            run.shown.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        int status = 0;
        if (wait_status) break;
        if (::waitpid(pid, &status, WNOHANG) == pid) wait_status = status;
    }
    ::close(terminal);
    int status = 0;
    if (!wait_status && ::waitpid(pid, &status, 0) == pid) wait_status = status;
    if (wait_status && WIFEXITED(*wait_status)) run.status = WEXITSTATUS(*wait_status);
    return run;
}

// The text a terminal shows: without the escape sequences that draw it, the carriage returns, and the
// spaces at line ends, which a console does not keep.
std::string visible_text(std::string_view terminal_bytes) {
    std::string text;
    for (std::size_t i = 0; i < terminal_bytes.size(); ++i) {
        char const c = terminal_bytes[i];
        if (c == '\x1b' && i + 1 < terminal_bytes.size() && terminal_bytes[i + 1] == '[') {
            i += 2;  // CSI: parameters up to a final byte from '@' to '~'
            while (i < terminal_bytes.size() && (terminal_bytes[i] < '@' || terminal_bytes[i] > '~')) ++i;
        } else if (c == '\x1b' && i + 1 < terminal_bytes.size() && terminal_bytes[i + 1] == ']') {
            std::size_t const end = terminal_bytes.find('\a', i);  // OSC, such as a window title
            i = end == std::string_view::npos ? terminal_bytes.size() : end;
        } else if (c == '\n') {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            text += c;
        } else if (c != '\r') {
            text += c;
        }
    }
    return text;
}

TEST(WindowsConsole, TextArrivesAsWritten) {
    char const* exe = std::getenv("LOOPGRAPH_WINDOWS_EXE");
    if (exe == nullptr) GTEST_SKIP() << "LOOPGRAPH_WINDOWS_EXE does not name a Windows build";

    // Standard output, and a stop's message on standard error, which also goes to the console.
    struct Case { char const* name; std::string data; };
    Case const cases[] = {
        {"worked example", support::worked_example},
        {"malformed number", "1:2\n2:3x\n1,2,1\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir linux_dir, windows_dir;
        linux_dir.write("Data.txt", c.data);
        windows_dir.write("Data.txt", c.data);
        support::RunResult const on_linux = support::run_app(linux_dir.path());
        ConsoleRun const on_windows = run_on_terminal(exe, windows_dir.path());
        EXPECT_EQ(on_windows.status, on_linux.exit_status);
        EXPECT_EQ(visible_text(on_windows.shown), visible_text(on_linux.out + on_linux.err))
            << "as the terminal got it: " << testing::PrintToString(on_windows.shown);
    }
}

}  // namespace
