// The Windows build, run under Wine, must behave byte for byte like the Linux build. scripts/windows-test.sh
// cross-builds the executable, prepares a Wine prefix whose Arial is Liberation Sans and names both here;
// otherwise these tests skip. The Linux side is pinned to the same font files through its own fontconfig file.
// graph.png is compared byte for byte as well: both sides deflate with the same ISA-L, and the encoder starts
// igzip's stream so that its bytes follow from the rows alone, not from where the process's memory lies.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/data_files.h"
#include "support/png_read.h"
#include "support/run_app.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

namespace {

namespace fs = std::filesystem;

// Holds a file descriptor the test opened, for the child to inherit.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {
        if (fd < 0) throw std::runtime_error("cannot open a file for the child's output");
    }
    ~Fd() { ::close(m_fd); }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string read_file(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(fs::path const& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where the program's standard output goes.
enum class Sink { file, full_device, closed_pipe };

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    bool picture = false;
};

// Runs argv (looked up on PATH) in dir with the extra environment entries, and collects what it left.
// Output goes to files rather than pipes: processes that Wine starts may keep inherited descriptors
// open after the run, and a pipe would then never reach its end.
Outcome run_program(std::vector<std::string> const& argv, fs::path const& dir, Sink sink,
                    std::vector<std::string> const& extra_env) {
    fs::path const out_path = dir.string() + ".out";
    fs::path const err_path = dir.string() + ".err";
    int pipe_ends[2] = {-1, -1};
    if (sink == Sink::closed_pipe && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    if (sink == Sink::closed_pipe) ::close(pipe_ends[0]);  // the reader is gone before the first line
    Fd const out{sink == Sink::file          ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                 : sink == Sink::full_device ? ::open("/dev/full", O_WRONLY)
                                             : pipe_ends[1]};
    Fd const err{::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};

    std::vector<std::string> env_text = extra_env;
    for (char** entry = environ; *entry; ++entry) env_text.emplace_back(*entry);  // the first entry wins
    std::vector<char*> env;
    for (std::string& entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<std::string> arg_text = argv;
    std::vector<char*> args;
    for (std::string& arg : arg_text) args.push_back(arg.data());
    args.push_back(nullptr);

    pid_t const pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);  // each program must guard itself, not inherit a guard from the tests
        if (::chdir(dir.c_str()) == 0 && ::dup2(out.get(), 1) >= 0 && ::dup2(err.get(), 2) >= 0)
            ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);

    Outcome outcome;
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    if (sink == Sink::file) outcome.out = read_file(out_path);
    outcome.err = read_file(err_path);
    outcome.picture = fs::exists(dir / "graph.png");
    return outcome;
}

// Only the fonts-liberation2 faces, with Liberation Sans as sans-serif: what the Wine prefix has as Arial.
std::string fontconfig_file(fs::path const& font_dir, fs::path const& cache_dir) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
           "  <dir>" + font_dir.string() + "</dir>\n"
           "  <cachedir>" + cache_dir.string() + "</cachedir>\n"
           "  <alias binding=\"same\"><family>sans-serif</family>"
           "<prefer><family>Liberation Sans</family></prefer></alias>\n"
           "</fontconfig>\n";
}

// Equal bytes, or where they first part, with a little context: a report can run to megabytes.
testing::AssertionResult same_bytes(std::string_view on_windows, std::string_view on_linux) {
    if (on_windows == on_linux) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < on_windows.size() && at < on_linux.size() && on_windows[at] == on_linux[at]) ++at;
    std::size_t const from = at < 40 ? 0 : at - 40;
    return testing::AssertionFailure()
           << "first difference at byte " << at << " (sizes " << on_windows.size() << " and " << on_linux.size()
           << ")\n  windows: " << testing::PrintToString(std::string(on_windows.substr(from, 80)))
           << "\n  linux:   " << testing::PrintToString(std::string(on_linux.substr(from, 80)));
}

// The same image, or the first pixel where the two pictures part: what differing files differ in.
testing::AssertionResult same_picture(fs::path const& on_windows, fs::path const& on_linux) {
    support::DecodedPng const a = support::read_png_file(on_windows);
    support::DecodedPng const b = support::read_png_file(on_linux);
    if (!a.ok() || !b.ok()) return testing::AssertionFailure() << "a picture does not decode";
    std::ostringstream text;
    if (a.width != b.width || a.height != b.height) {
        text << "sizes " << a.width << " x " << a.height << " and " << b.width << " x " << b.height;
        return testing::AssertionFailure() << text.str();
    }
    for (std::uint32_t row = 0; row < a.height; ++row) {
        for (std::uint32_t column = 0; column < a.width; ++column) {
            picture::Rgb const p = a.at(column, row), q = b.at(column, row);
            if (p == q) continue;
            text << "first difference at (" << column << ", " << row << "): windows " << +p.r << ',' << +p.g << ','
                 << +p.b << ", linux " << +q.r << ',' << +q.g << ',' << +q.b;
            return testing::AssertionFailure() << text.str();
        }
    }
    return testing::AssertionSuccess();
}

// A diagnostic without the system's reason that ends it.
std::string_view own_words(std::string_view diagnostic) {
    return diagnostic.substr(0, diagnostic.rfind(": "));
}

struct Case {
    std::string_view name;
    std::optional<std::string> data;  // Data.txt, or none at all
    Sink sink = Sink::file;
    bool picture_blocked = false;  // a directory stands where graph.png goes
};

class WindowsBuild : public testing::Test {
protected:
    void SetUp() override {
        char const* exe = std::getenv("LOOPGRAPH_WINDOWS_EXE");
        if (exe == nullptr) GTEST_SKIP() << "LOOPGRAPH_WINDOWS_EXE does not name a Windows build";
        char const* font_dir = std::getenv("LOOPGRAPH_PARITY_FONT_DIR");
        ASSERT_NE(font_dir, nullptr) << "LOOPGRAPH_PARITY_FONT_DIR must name the Liberation fonts folder";
        m_exe = exe;
        write_file(m_work.path() / "fonts.conf", fontconfig_file(font_dir, m_work.path() / "fontcache"));
    }

    // Runs both builds on the case in fresh folders and compares everything they leave behind.
    void expect_same(Case const& c) {
        SCOPED_TRACE(c.name);
        fs::path const linux_dir = m_work.path() / (std::string(c.name) + "-linux");
        fs::path const windows_dir = m_work.path() / (std::string(c.name) + "-windows");
        for (fs::path const& dir : {linux_dir, windows_dir}) {
            fs::create_directory(dir);
            if (c.data) write_file(dir / "Data.txt", *c.data);
            if (c.picture_blocked) fs::create_directory(dir / "graph.png");
        }
        Outcome const linux_run = run_program(support::program_command(), linux_dir, c.sink,
                                              {"FONTCONFIG_FILE=" + (m_work.path() / "fonts.conf").string()});
        Outcome const windows_run = run_program({"wine", m_exe}, windows_dir, c.sink, {});
        EXPECT_EQ(windows_run.status, linux_run.status);
        EXPECT_TRUE(same_bytes(windows_run.out, linux_run.out));
        if (c.sink == Sink::file && !c.picture_blocked) {
            EXPECT_TRUE(same_bytes(windows_run.err, linux_run.err));
        } else {
            // Why a write failed is the C runtime's text, and the two runtimes word it differently.
            EXPECT_EQ(own_words(windows_run.err), own_words(linux_run.err));
            EXPECT_NE(linux_run.err, "");
        }
        ASSERT_EQ(windows_run.picture, linux_run.picture);
        if (linux_run.picture && !c.picture_blocked) {
            std::string const windows_png = read_file(windows_dir / "graph.png");
            std::string const linux_png = read_file(linux_dir / "graph.png");
            EXPECT_TRUE(same_bytes(windows_png, linux_png)) << "in graph.png";
            if (windows_png != linux_png) {
                EXPECT_TRUE(same_picture(windows_dir / "graph.png", linux_dir / "graph.png"));
            }
        }
    }

private:
    support::TempDir m_work;
    std::string m_exe;
};

TEST_F(WindowsBuild, MatchesTheLinuxBuildByteForByteOnEachDataFile) {
    for (support::DataFile const& file : support::parity_data_files()) expect_same({file.name, file.data});
}

TEST_F(WindowsBuild, FailsLikeTheLinuxBuildWhenAWriteFails) {
    Case const cases[] = {
        {"disk-full", "1:2\n2:3\n3:1\n1,2,3,1\n", Sink::full_device},
        {"reader-gone", "1:2\n2:3\n3:1\n1,2,3,1\n", Sink::closed_pipe},
        {"picture-blocked", "1:2\n2:3\n3:1\n1,2,3,1\n", Sink::file, true},
    };
    for (Case const& c : cases) expect_same(c);
}

}  // namespace
