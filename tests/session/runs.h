#pragma once
// The real program and a session run on the same Data.txt, side by side: what the program printed and
// drew is what every answer of the session is held to.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "session/session.h"
#include "support/data_files.h"
#include "support/fonts.h"
#include "support/png_read.h"
#include "support/run_app.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

namespace session_test {

struct DataCase {
    std::string name;
    std::optional<std::string> data;  // none: no Data.txt at all
    bool broken_text = false;         // the normal face cannot draw "7": the loop list text fails there
};

// The data files the session is held to the program on: the worked example, a stop from a malformed
// number, repeated ids, ids without records, a long path, loops over the same nodes, many loops, a path
// of two ids, no file, and a picture whose text fails part way.
inline std::vector<DataCase> data_cases() {
    return {
        {"worked-example", std::string(support::worked_example)},
        {"malformed-number", "1:2\n2:3x\n1,2,1\n"},
        {"repeated-ids", "1:2,3\n2:3,1\n3:1,2\n1,2,2,3,1,3,2,1,1\n"},
        {"missing-nodes", "1:2\n2:7,3\n3:1,2\n1,2,7,3,1,2,8,3\n"},
        {"long-path", support::ring_data(120)},
        {"same-nodes", "1:2\n2:3\n3:1\n1,2,3,1,2,3,1,2,3\n"},
        {"many-loops", support::complete_data(12)},
        {"two-ids", "1:2\n2:1\n1,2\n"},
        {"no-data-file", std::nullopt},
        {"huge-ids", "18446744073709551615:0\n0:18446744073709551615\n18446744073709551615,0,18446744073709551615,0\n"},
        {"text-fails", "1:2\n2:3\n3:1,7\n7:1\n1,2,3,7\n", true},
    };
}

struct Runs {
    support::RunResult program;
    std::optional<support::DecodedPng> png;  // the graph.png it left, if any
    std::string png_file;                     // and its bytes
    std::vector<std::size_t> line_starts;     // of program.out, and its size at the end
    std::unique_ptr<session::Session> session;
    std::string session_out;
    int session_status = -1;

    std::size_t lines() const { return line_starts.size() - 1; }
    std::string report_lines(std::size_t first, std::size_t end) const {
        return program.out.substr(line_starts[first], line_starts[end] - line_starts[first]);
    }
};

// The fonts a case draws with, for as long as it lives: the system's, or a face broken for the case.
class CaseFonts {
public:
    explicit CaseFonts(DataCase const& c) {
        if (!c.broken_text) return;
        m_entry = support::fonts_with_broken_glyph(m_dir, picture::FontStyle::normal, U'7');
        m_environment.emplace(m_entry);
    }
    std::vector<std::string> environment() const { return m_entry.empty() ? std::vector<std::string>{} : std::vector{m_entry}; }

private:
    support::TempDir m_dir;
    std::string m_entry;
    std::optional<support::ScopedEnvironment> m_environment;
};

// Runs the program, then a session, on the case's data; the session stops as main does.
inline Runs run_both(DataCase const& c, CaseFonts const& fonts) {
    Runs runs;
    support::TempDir program_dir, session_dir;
    if (c.data) program_dir.write("Data.txt", *c.data);
    runs.program = support::run_app(program_dir.path(), {.environment = fonts.environment()});
    if (std::filesystem::exists(program_dir / "graph.png")) {
        runs.png = support::read_png_file(program_dir / "graph.png");
        runs.png_file = program_dir.read("graph.png");
    }
    runs.line_starts.push_back(0);
    for (std::size_t at = 0; (at = runs.program.out.find('\n', at)) != std::string::npos; ++at)
        runs.line_starts.push_back(at + 1);

    runs.session = std::make_unique<session::Session>();
    common::Output out(runs.session_out);
    auto const read = [&] { return c.data ? graph_data::read_data(*c.data) : graph_data::GraphData{}; };
    try {
        runs.session_status = runs.session->run(out, read, (session_dir / "graph.png").string());
    } catch (common::Stop const& stop) {
        runs.session->stopped(stop.what());
        runs.session_status = 101;
    }
    EXPECT_TRUE(out.flush());
    return runs;
}

}  // namespace session_test
