// The real program, run in a directory of its own: exact console bytes, exit status and files left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "common/output.h"
#include "support/run_app.h"
#include "support/worked_example.h"

namespace {

using support::RunOptions;
using support::StdoutKind;
using support::TempDir;
using support::closing_lines;
using support::worked_example;
using support::worked_example_output;

// With no candidate to test, the list heading follows the starting line directly, and an empty
// line stands where the loops would end.
std::string const empty_run = std::string("Starting...\nList of loops:\n\n") + closing_lines;

TEST(Run, PrintsTheWorkedExampleAndIgnoresItsArguments) {
    TempDir dir;
    dir.write("Data.txt", worked_example);
    // The directory holds no Other.txt, so the worked example's output can only come from Data.txt
    // in the directory the program runs in.
    auto const result = support::run_app(dir.path(), {.arguments = {"--ignored", "Other.txt"}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, worked_example_output);
    EXPECT_EQ(result.err, "");
}

// A named pipe has no size to read up to: it is read until its writer closes it, and the run is the
// same as from a file.
TEST(Run, ReadsDataTxtFromANamedPipeToItsEnd) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "Data.txt").c_str(), 0600), 0);
    ssize_t written = -1;
    std::thread writer([&] {
        // A program that closes the pipe unread must fail this test, not end the test process with SIGPIPE:
        // blocked here, the signal stays with this thread and goes with it, and the write says EPIPE.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        int const fd = ::open((dir / "Data.txt").c_str(), O_WRONLY);  // waits for the program to open it
        if (fd < 0) return;
        std::string_view const text = worked_example;
        written = ::write(fd, text.data(), text.size());
        ::close(fd);
    });
    auto const result = support::run_app(dir.path());
    // A program that never opened it would leave the writer waiting: a reader that gives up frees it.
    int const unblock = ::open((dir / "Data.txt").c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (unblock >= 0) ::close(unblock);
    EXPECT_EQ(written, static_cast<ssize_t>(std::string_view(worked_example).size()));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, worked_example_output);
    EXPECT_EQ(result.err, "");
}

// None of these inputs counts as an error: the exit status stays 0 and standard error stays empty.
// The invalid UTF-8 case has a complete ring and path before its bad bytes, so it shows that such
// bytes void the whole file and not just their own line.
TEST(Run, PrintsAnEmptyReportWhenThereIsNoPathToTest) {
    struct Case { char const* name; char const* data; };  // data nullptr: no Data.txt at all
    Case const cases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"no path line", "1:2\n2:1\n"},
        {"path of two ids", "1:2\n2:1\n1,2\n"},
        {"invalid UTF-8", "1:2\n2:3\n3:1\n1,2,3\n\xC0\xAF\n"},
        {"a directory named Data.txt", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Compared as a string_view because == on two char pointers would compare addresses. The
        // empty data of this case is never written, since the directory takes the file's name.
        if (std::string_view(c.name) == "a directory named Data.txt")
            std::filesystem::create_directory(dir / "Data.txt");
        else if (c.data)
            dir.write("Data.txt", c.data);
        auto const result = support::run_app(dir.path());
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, empty_run);
        EXPECT_EQ(result.err, "");
    }
}

TEST(Run, LargestIdIsWrittenInFull) {
    TempDir dir;
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit id. The path line also writes ids with
    // a plus sign and as 00; the output shows them plain, so they are matched and printed by
    // value.
    dir.write("Data.txt", "18446744073709551615:0\n0:7\n7:18446744073709551615\n+18446744073709551615,00,7\n");
    auto const result = support::run_app(dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, std::string("Starting...\n"
                                      "Testing Path: 18446744073709551615 0 7 18446744073709551615 \n"
                                      "Is A Good Loop \n\n"
                                      "List of loops:\n"
                                      " \xE2\x80\xA2 Loop (18446744073709551615, 0, 7, 18446744073709551615) is a cycle\n"
                                      "\n") + closing_lines);
}

// Lines and fields are counted from 1, and a carriage return is shown escaped, so a file with CRLF
// line ends is refused at its first record. In the last case the bad record comes after the path
// line and has no line feed, yet nothing of the path is reported: the whole file is read before
// any testing starts.
TEST(Run, MalformedNumberStopsBeforeAnythingElse) {
    struct Case { char const* data; char const* diagnostic; };
    Case const cases[] = {
        {"1:2\n2:3\n1,2,x\n", "line 3, path id 3 \"x\": invalid character"},
        {"1:2\r\n2:1\r\n", "line 1, link id 1 \"2\\r\": invalid character"},
        {"1:\n", "line 1, link id 1 \"\": empty field"},
        {"1:2\n1,2,3\n18446744073709551616:1", "line 3, node id 1 \"18446744073709551616\": too large"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.data);
        TempDir dir;
        dir.write("Data.txt", c.data);
        // Put there beforehand to show that a refused file leaves the picture of an earlier run as
        // it was.
        dir.write("graph.png", "an earlier picture");
        auto const result = support::run_app(dir.path());
        EXPECT_EQ(result.exit_status, 101);
        EXPECT_EQ(result.out, "Starting...\n");
        EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << result.err;
        EXPECT_EQ(result.err.back(), '\n');
        EXPECT_EQ(dir.read("graph.png"), "an earlier picture");
    }
}

// A long report, so that output breaks in the middle of the loop report and not only at its end.
std::string long_report_data() {
    std::string data = "1:2\n2:3\n3:1\n";
    // The path has 60 * 3 + 1 = 181 ids, which gives 179 + 178 + ... + 1 = 16,110 candidates. Each
    // takes at least 40 bytes of report, over 600,000 in all, well past the 100,000 after which
    // one reader below goes away. The final 1 fills the field after the last comma.
    for (int i = 0; i < 60; ++i) data += "1,2,3,";
    return data + "1\n";
}

TEST(Run, StandardOutputThatCannotBeWrittenStopsTheRun) {
    struct Case { char const* name; RunOptions options; };
    Case const cases[] = {
        {"full disk", {.stdout_kind = StdoutKind::dev_full}},
        {"reader gone at once", {.stdout_kind = StdoutKind::closed_pipe, .keep_bytes = 0}},
        {"reader gone during the report", {.stdout_kind = StdoutKind::closed_pipe, .keep_bytes = 100000}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("Data.txt", long_report_data());
        auto const result = support::run_app(dir.path(), c.options);
        // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default; the
        // program has to get past that to print its message and exit with 101.
        EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
        EXPECT_EQ(result.exit_status, 101);
        EXPECT_NE(result.err.find("cannot write to standard output"), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "graph.png"));
    }
}

// A file size limit stops standard output at an exact byte: here just after the loop report, so the
// loop list is the first thing that cannot be written, and the picture is never started.
TEST(Run, StandardOutputFullJustBeforeTheLoopListStopsTheRunBeforeThePicture) {
    TempDir dir;
    dir.write("Data.txt", worked_example);
    std::string_view const output = worked_example_output;
    // Everything before the list heading; its length is used as the size limit, so the limit
    // follows the worked example if that changes.
    std::string const report{output.substr(0, output.find("List of loops:"))};
    auto const result = support::run_app(dir.path(), {.stdout_kind = StdoutKind::file, .file_size_limit = report.size()});
    // Going over a file size limit raises SIGXFSZ, which also kills by default, so the write must
    // instead fail with the error named in the message below.
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(result.out, report);
    EXPECT_NE(result.err.find("cannot write to standard output: File too large"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "graph.png"));
}

// A pipe of the default 64 KiB makes the report's large writes wait on the reader again and again.
TEST(Run, StandardOutputPipeIsWidened) {
    TempDir dir;
    dir.write("Data.txt", worked_example);
    auto const result = support::run_app(dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, worked_example_output);
    // Compared with the constant from common/output.h, so a new size needs no change here; on a
    // system that refuses to widen the pipe this far, the test fails.
    EXPECT_EQ(result.stdout_pipe_bytes, common::widened_pipe_bytes);
}

}  // namespace
