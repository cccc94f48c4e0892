#pragma once
// A run kept as its model, which answers for any part of what the run printed and drew: the report's
// lines, the good loops, the candidates and loops that hold an id, the rows of graph.png, and one loop
// drawn alone. Nothing of the outputs is held: each answer is computed from the path, the verdicts, the
// loops and the drawn chart, by the code that the run itself printed and drew with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "loop_check/path_facts.h"
#include "loop_check/verdicts.h"
#include "picture/picture.h"
#include "session/path_search.h"

namespace session {

inline constexpr char starting_line[] = "Starting...\n";
inline constexpr char done_line[] = "Job done...\n";

// How far a run got: each phase counts once its lines have been flushed to standard output.
enum class Reached : std::uint8_t { nothing, started, checked, listed, saved, done };

// What a run prints and draws, counted.
struct Counts {
    std::uint64_t candidates = 0;
    std::uint64_t good_loops = 0;
    std::uint64_t report_lines = 0;  // as far as the run got, or would get
    std::uint64_t report_bytes = 0;  // the same; saturates at 2^64 - 1
    std::uint32_t picture_height = 0;  // 0 when no picture is drawn
    int status = 0;                    // the exit status: 0, or 101 for a stop
    bool operator==(Counts const&) const = default;
};

// The counts of a run on this data, before it: its report as far as the run would get (a picture too
// tall ends it before "Graph saved to graph.png"; one that fails to draw, with no font say, cannot be
// foreseen). Costs the table and the path, not the report.
Counts count_run(graph_data::GraphData const& data);
// Those of a run whose data stops it as it is read: a malformed number leaves "Starting..." alone.
Counts count_unread_run();

class Session {
public:
    using Reader = std::function<graph_data::GraphData()>;

    Session() = default;
    Session(Session const&) = delete;  // its parts look at one another
    Session& operator=(Session const&) = delete;

    // The run, as the console program makes it: prints to out, reads the data with read after the first
    // line, and writes the picture to picture_file. Returns the exit status of a completed run; throws
    // common::Stop where the run stops, keeping what it made until then, and the caller that catches it
    // hands its words to stopped(). Once per session.
    int run(common::Output& out, Reader const& read, std::string const& picture_file = "graph.png");
    void stopped(std::string diagnostic);

    Reached reached() const { return m_reached; }
    std::string const& diagnostic() const { return m_diagnostic; }  // of a stop, without its line feed
    // The run's counts: of its report, as far as it got.
    Counts counts() const;

    // Report lines [first, end) as the run printed them (line 0 "Starting...", then three a candidate,
    // the loop list, an empty line, "Graph saved to graph.png", "Job done..."), cut to what it printed.
    // Costs what it writes, and the ids of the first candidate's header.
    void write_report_lines(std::uint64_t first, std::uint64_t end, common::Output& out) const;
    // The lines of candidates [first, end), numbered in report order, cut to the candidates there are.
    void write_candidates(std::uint64_t first, std::uint64_t end, common::Output& out) const;
    // What the report says of a candidate there is, once the run has tested them (reached checked).
    loop_check::Verdict verdict(std::uint64_t candidate) const;

    graph_data::Path const& path() const { return m_path; }
    graph_data::LoopList const& loops() const { return m_loops; }
    // The candidate number of good loop i.
    std::uint64_t loop_candidate(std::size_t i) const;
    // Loop list lines of loops [first, end), each with its line feed.
    void write_loop_lines(std::size_t first, std::size_t end, common::Output& out) const;

    std::uint64_t candidates_holding(graph_data::Id id) const;
    std::optional<std::uint64_t> candidate_holding(graph_data::Id id, std::uint64_t from, Direction direction) const;
    std::uint64_t loops_holding(graph_data::Id id) const;
    std::optional<std::size_t> loop_holding(graph_data::Id id, std::uint64_t from, Direction direction) const;

    // graph.png's rows [first, end), as its file holds them; no picture has no rows.
    std::uint32_t picture_height() const { return m_picture ? m_picture->height() : 0; }
    common::Status rows(std::uint32_t first, std::uint32_t end, picture::Channels channels,
                        std::span<std::uint8_t> rows) const;
    // Loop i alone: graph.png's links and nodes, with only that loop's segments and discs over them in
    // the colours it has there, and a loop list of the heading and its line. Costs a chart's drawing; the
    // picture draws with the session's faces and text, and must go before the session.
    common::Result<std::unique_ptr<picture::Picture>> loop_alone(std::size_t i) const;

private:
    std::uint64_t candidate_count() const;
    std::uint64_t printed_lines() const;
    void write_candidate_lines(std::uint64_t first, std::uint64_t end, common::Output& out) const;

    Reached m_reached = Reached::nothing;
    bool m_stopped = false;
    std::string m_diagnostic;
    graph_data::Path m_path;
    graph_data::LoopList m_loops;
    std::optional<loop_check::PathFacts> m_facts;
    std::optional<loop_check::VerdictTable> m_verdicts;
    std::optional<PathSearch> m_search;
    std::uint64_t m_candidate_bytes = 0;
    std::uint64_t m_loop_list_bytes = 0;
    picture::TextLines m_text;
    // A cache of faces and glyphs, which the pictures draw with: what they draw is the same whatever it
    // holds. Before the picture, which keeps it.
    mutable picture::Fonts m_fonts;
    std::unique_ptr<picture::Picture> m_picture;
};

}  // namespace session
