/*
 * Carries out one run in phases, writing its report and picture, and afterwards answers questions
 * about it from what it kept. run() moves m_reached on as each phase ends, and the line and byte
 * counts follow from that value, so a run that stopped early is described only as far as it got.
 * Report lines are not stored: they are made again from the path, the loops and the verdicts.
 * count_run() works out the same counts from the input data without a session.
 */
#include "session/session.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "loop_check/candidate_lines.h"
#include "loop_check/candidates.h"
#include "loop_check/loop_check.h"
#include "loop_check/report_size.h"
#include "picture/chart/layout.h"
#include "picture/page.h"

namespace session {
namespace {

using loop_check::saturating_add;

constexpr std::uint64_t line_bytes(char const* line) { return std::string_view(line).size(); }

// The report of a run from top to bottom: its phases' lines, and how far each phase takes it.
struct ReportLayout {
    std::uint64_t candidates;  // the lines of the candidates start at line 1
    std::uint64_t loop_list;   // "List of loops:" and a line per good loop

    std::uint64_t candidates_end() const { return 1 + 3 * candidates; }
    std::uint64_t loop_list_end() const { return candidates_end() + loop_list; }
    std::uint64_t empty_line() const { return loop_list_end(); }
    std::uint64_t saved_line() const { return empty_line() + 1; }
    std::uint64_t done_line() const { return saved_line() + 1; }
    std::uint64_t lines(Reached reached) const {
        switch (reached) {
            case Reached::nothing: return 0;
            case Reached::started: return 1;
            case Reached::checked: return candidates_end();
            // The number of the first line not yet printed is also the count of those printed.
            // run() writes the empty line before it sets listed, so that line is counted here.
            case Reached::listed: return saved_line();
            case Reached::saved: return done_line();
            case Reached::done: return done_line() + 1;
        }
        return 0;
    }
};

// The comparisons need Reached's values to stand in the order run() goes through them. The 1 added
// for listed is the newline of the empty line after the loop list.
std::uint64_t report_bytes(Reached reached, std::uint64_t candidate_bytes, std::uint64_t loop_list_bytes) {
    std::uint64_t bytes = 0;
    if (reached >= Reached::started) bytes += line_bytes(starting_line);
    if (reached >= Reached::checked) bytes = saturating_add(bytes, candidate_bytes);
    if (reached >= Reached::listed) bytes = saturating_add(bytes, saturating_add(loop_list_bytes, 1));
    if (reached >= Reached::saved) bytes = saturating_add(bytes, line_bytes(picture::saved_line));
    if (reached >= Reached::done) bytes = saturating_add(bytes, line_bytes(done_line));
    return bytes;
}

}  // namespace

// Follows run() without testing loops or drawing. The picture has one line of text for the list's
// heading and one per good loop; when no canvas height can be had for that many, the run is
// counted as stopped after the loop list, with height 0 and the status that counts() gives a
// stopped session.
Counts count_run(graph_data::GraphData const& data) {
    loop_check::ReportSize const report = loop_check::report_size(data.nodes, data.path);
    Counts counts{report.candidates, report.good_loops};
    common::Result<std::uint32_t> const height = picture::canvas_height(report.good_loops + 1);
    Reached const reached = height.ok() ? Reached::done : Reached::listed;
    counts.picture_height = height.ok() ? height.value() : 0;
    counts.status = height.ok() ? 0 : 101;
    ReportLayout const layout{report.candidates, report.good_loops + 1};
    counts.report_lines = layout.lines(reached);
    counts.report_bytes = report_bytes(reached, report.candidate_bytes, report.loop_list_bytes);
    return counts;
}

// run() flushes the starting line before it calls the reader, so a run whose reading fails has
// still printed that one line.
Counts count_unread_run() {
    return {.report_lines = 1, .report_bytes = line_bytes(starting_line), .status = 101};
}

// A session runs once. m_reached moves on only after a phase's output is flushed, so when a step
// throws it still names the last phase completed, and the report can be written again up to there.
int Session::run(common::Output& out, Reader const& read, std::string const& picture_file) {
    VERIFY(m_reached == Reached::nothing);
    out << starting_line;
    common::flush_or_stop(out);
    m_reached = Reached::started;

    graph_data::GraphData data = read();
    m_path = std::move(data.path);
    // A path of fewer than three ids has no candidate, and no record of the table is ever looked up.
    graph_data::NodeTable const no_records;
    m_facts.emplace(m_path.size() >= 3 ? data.nodes : no_records, m_path);
    m_verdicts.emplace(*m_facts);
    loop_check::test_loops(*m_facts, m_loops, out);
    common::flush_or_stop(out);
    m_reached = Reached::checked;

    loop_check::ReportTally tally(*m_verdicts);
    for (graph_data::LoopSpan const loop : m_loops) tally.add_good_loop(loop);
    m_candidate_bytes = tally.candidate_bytes();
    m_loop_list_bytes = tally.loop_list_bytes();
    // PathSearch keeps references to m_path and m_loops and indexes the path as it is built, so
    // both must be complete by now and stay unchanged while it is in use.
    m_search.emplace(m_path, m_loops);
    loop_check::write_loop_list(m_path, m_loops, out);
    out << '\n';
    common::flush_or_stop(out);
    m_reached = Reached::listed;

    m_text = {loop_check::loop_list_line_count(m_loops),
              [this](std::size_t k, std::string& line) { loop_check::loop_list_line(m_path, m_loops, k, line); }};
    // The positions are taken from the table here, before the table is moved into the chart items
    // below.
    picture::PositionMap positions = picture::place_nodes(data.nodes);
    // The items keep what they need of the table and the positions, which are freed before the drawing.
    auto drawn = picture::Picture::draw(picture::ChartItems(std::move(data.nodes), std::move(positions), m_path, m_loops),
                                        m_text, m_fonts);
    if (!drawn.ok()) throw common::Stop("Failed to draw graph: " + drawn.error().message);
    m_picture = std::move(drawn).value();
    // If saving fails, m_picture stays set and rows() can still draw from it, but m_reached stays
    // at listed, so PictureFile::open() refuses the session.
    common::Status const saved = m_picture->save(picture_file);
    if (!saved.ok()) throw common::Stop("Failed to draw graph: " + saved.error().message);
    out << picture::saved_line;
    common::flush_or_stop(out);
    m_reached = Reached::saved;

    out << done_line;
    common::flush_or_stop(out);
    m_reached = Reached::done;
    return 0;
}

void Session::stopped(std::string diagnostic) {
    m_stopped = true;
    m_diagnostic = std::move(diagnostic);
}

std::uint64_t Session::candidate_count() const { return loop_check::candidate_count(m_path.size()); }

std::uint64_t Session::printed_lines() const {
    return ReportLayout{candidate_count(), loop_check::loop_list_line_count(m_loops)}.lines(m_reached);
}

Counts Session::counts() const {
    return {candidate_count(), m_loops.size(), printed_lines(),
            report_bytes(m_reached, m_candidate_bytes, m_loop_list_bytes),
            picture_height(), m_stopped ? 101 : 0};
}

void Session::write_report_lines(std::uint64_t first, std::uint64_t end, common::Output& out) const {
    ReportLayout const layout{candidate_count(), loop_check::loop_list_line_count(m_loops)};
    // The layout covers the whole report, even phases the run never got to; this limit keeps their
    // lines from being written. Each section below then goes on from the line where the one before
    // it stopped.
    end = std::min(end, printed_lines());
    std::uint64_t line = first;
    if (line < end && line == 0) {
        out << starting_line;
        ++line;
    }
    if (line < end && line < layout.candidates_end()) {
        std::uint64_t const stop = std::min(end, layout.candidates_end());
        write_candidate_lines(line - 1, stop - 1, out);
        line = stop;
    }
    if (line < end && line < layout.loop_list_end()) {
        std::string text;
        for (; line < std::min(end, layout.loop_list_end()); ++line) {
            loop_check::loop_list_line(m_path, m_loops, line - layout.candidates_end(), text);
            out << text << '\n';
        }
    }
    for (; line < end; ++line) {
        if (line == layout.empty_line()) out << '\n';
        if (line == layout.saved_line()) out << picture::saved_line;
        if (line == layout.done_line()) out << done_line;
    }
}

void Session::write_candidates(std::uint64_t first, std::uint64_t end, common::Output& out) const {
    // Cutting end down first also keeps 3 * end from overflowing when a caller passes a huge end.
    // Candidates [2, 3) become report lines [7, 10).
    end = std::min(end, candidate_count());
    if (first >= end) return;
    write_report_lines(1 + 3 * first, 1 + 3 * end, out);
}

// Lines [first, end) of the candidates' lines: the header of the first candidate is made whole, and each
// next one from the one before, as the run made them.
void Session::write_candidate_lines(std::uint64_t first, std::uint64_t end, common::Output& out) const {
    // ReportLayout and write_candidates() count 3 lines to a candidate, so this has to be the same
    // number.
    constexpr std::uint64_t per = loop_check::CandidateLines::lines;
    std::size_t const n = m_path.size();
    loop_check::Candidate c = loop_check::candidate_at(n, first / per);
    loop_check::CandidateLines lines;
    lines.start(m_path[c.start]);
    for (std::size_t j = c.start; j <= c.end; ++j) lines.add(m_path[j]);
    for (std::uint64_t line = first; line < end;) {
        std::uint64_t const part = line % per;
        // The range may begin or end inside a candidate. With 3 lines each, lines [4, 8) begin at
        // candidate 1 with its parts 1 and 2, then take parts 0 and 1 of candidate 2.
        std::uint64_t const stop = std::min(per, part + (end - line));
        lines.write_lines(out, m_verdicts->verdict(c), part, stop);
        line += stop - part;
        // Leaves before stepping on, because the last candidate has no next: from {n - 3, n - 1}
        // the step would give {n - 2, n} and read past the end of the path.
        if (line == end) break;
        if (c.end + 1 < n) {
            lines.add(m_path[++c.end]);
            continue;
        }
        // The next start begins with its shortest candidate, three ids long. A path of 4 ids gives
        // {0, 2}, {0, 3}, {1, 3}.
        c = {c.start + 1, c.start + 3};
        lines.start(m_path[c.start]);
        for (std::size_t j = c.start; j <= c.end; ++j) lines.add(m_path[j]);
    }
}

loop_check::Verdict Session::verdict(std::uint64_t candidate) const {
    VERIFY(m_verdicts && candidate < candidate_count());
    return m_verdicts->verdict(loop_check::candidate_at(m_path.size(), candidate));
}

std::uint64_t Session::loop_candidate(std::size_t i) const {
    VERIFY(i < m_loops.size());
    return loop_check::candidate_number(m_path.size(), {m_loops[i].start, m_loops[i].end});
}

void Session::write_loop_lines(std::size_t first, std::size_t end, common::Output& out) const {
    std::string line;
    for (std::size_t i = first; i < std::min(end, m_loops.size()); ++i) {
        loop_check::loop_list_line(m_path, m_loops, i + 1, line);
        out << line << '\n';
    }
}

// Until run() has built the search, this and the three methods below answer that nothing holds the
// id.
std::uint64_t Session::candidates_holding(graph_data::Id id) const {
    return m_search ? m_search->candidates_holding(id) : 0;
}
std::optional<std::uint64_t> Session::candidate_holding(graph_data::Id id, std::uint64_t from, Direction direction) const {
    return m_search ? m_search->candidate_holding(id, from, direction) : std::nullopt;
}
std::uint64_t Session::loops_holding(graph_data::Id id) const { return m_search ? m_search->loops_holding(id) : 0; }
std::optional<std::size_t> Session::loop_holding(graph_data::Id id, std::uint64_t from, Direction direction) const {
    return m_search ? m_search->loop_holding(id, from, direction) : std::nullopt;
}

common::Status Session::rows(std::uint32_t first, std::uint32_t end, picture::Channels channels,
                             std::span<std::uint8_t> rows) const {
    if (!m_picture) return common::Error{"no picture was drawn"};
    return m_picture->rows(first, end, channels, rows);
}

common::Result<std::unique_ptr<picture::Picture>> Session::loop_alone(std::size_t i) const {
    if (!m_picture) return common::Error{"no picture was drawn"};
    if (i >= m_loops.size()) return common::Error{"no loop " + std::to_string(i)};
    picture::TextLines const text{2, [this, i](std::size_t k, std::string& line) {
                                      loop_check::loop_list_line(m_path, m_loops, k == 0 ? 0 : i + 1, line);
                                  }};
    // The items come from the whole picture's, since the node table was local to run() and is
    // gone.
    auto alone = picture::Picture::draw(picture::ChartItems(m_picture->items(), i), text, m_fonts);
    if (!alone.ok()) return alone.error();
    (void)alone.value()->check_text();  // a line that fails leaves the rows below it background
    return alone;
}

}  // namespace session
