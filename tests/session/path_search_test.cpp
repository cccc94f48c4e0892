// The searches of a session against a scan of the report its run printed: every candidate header and
// every loop list line read for the id, on the table of data files and on random graphs.

#include "session/path_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "loop_check/random_graph.h"
#include "session/runs.h"

namespace {

using session::Direction;

// Which candidates and which loops hold each id, read off the report's lines.
struct Scan {
    std::vector<std::vector<graph_data::Id>> candidate_ids;  // a header's ids
    std::vector<std::vector<graph_data::Id>> loop_ids;      // a loop list line's
    // Runs parallel to loop_ids: entry i of both belongs to the i-th good loop, in the report's
    // order.
    std::vector<std::uint64_t> loop_candidate;              // the candidate of each good loop
};

std::vector<graph_data::Id> line_ids(std::string_view line) {
    std::vector<graph_data::Id> ids;
    for (std::size_t at = line.find_first_of("0123456789"); at != std::string_view::npos;) {
        // At a line that ends in a digit the search gives npos, and min brings that back to the
        // line's size. "12, 7" thus gives 12 and then 7, and the next search, from the end, finds
        // nothing and stops the loop.
        std::size_t const end = std::min(line.find_first_not_of("0123456789", at), line.size());
        ids.push_back(std::stoull(std::string(line.substr(at, end - at))));
        at = line.find_first_of("0123456789", end);
    }
    return ids;
}

Scan scan(std::string_view report) {
    Scan found;
    bool in_list = false;
    // Relies on each line ending in '\n', the last one too, as the next line is taken to start at
    // end + 1.
    for (std::size_t at = 0, end; at < report.size(); at = end + 1) {
        end = report.find('\n', at);
        std::string_view const line = report.substr(at, end - at);
        if (line.starts_with("Testing Path: ")) found.candidate_ids.push_back(line_ids(line));
        // The loop belongs to the header read last, which the line above has already pushed, so
        // its number is the count less one. The trailing space is part of the line compared.
        if (line == "Is A Good Loop ") found.loop_candidate.push_back(found.candidate_ids.size() - 1);
        // Tested before in_list is updated, so bullets count only on lines after the heading; once
        // set, the flag stays set.
        if (in_list && line.starts_with(" \u2022 Loop (")) found.loop_ids.push_back(line_ids(line));
        in_list = in_list || line == "List of loops:";
    }
    return found;
}

// Ids are compared as numbers, so 1 is not found in 12, as it would be in the text.
bool holds(std::vector<graph_data::Id> const& ids, graph_data::Id id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every search for id from a few places, against the scan.
void expect_found(session::Session const& s, Scan const& found, graph_data::Id id, std::mt19937_64& rng) {
    SCOPED_TRACE("id " + std::to_string(id));
    std::uint64_t const candidates = found.candidate_ids.size();
    std::vector<bool> candidate_holds, loop_holds;
    for (auto const& ids : found.candidate_ids) candidate_holds.push_back(holds(ids, id));
    for (auto const& ids : found.loop_ids) loop_holds.push_back(holds(ids, id));
    // A candidate counts once, however often the id stands in it; the same goes for loops below.
    EXPECT_EQ(s.candidates_holding(id), std::count(candidate_holds.begin(), candidate_holds.end(), true));
    EXPECT_EQ(s.loops_holding(id), std::count(loop_holds.begin(), loop_holds.end(), true));
    // The ends are where a search goes wrong first: 0, one past the last candidate, well past it,
    // and the last itself where there is one. The random places below may also be `candidates`,
    // since the distribution includes both ends.
    std::vector<std::uint64_t> froms{0, candidates, candidates + 7};
    if (candidates > 0) froms.push_back(candidates - 1);
    for (int k = 0; k < 8; ++k) froms.push_back(std::uniform_int_distribution<std::uint64_t>(0, candidates)(rng));
    for (std::uint64_t const from : froms) {
        SCOPED_TRACE("from " + std::to_string(from));
        std::optional<std::uint64_t> next, previous;
        // `next` keeps the first hit at or after `from`; `previous` is overwritten up to the last
        // hit at or before it. With holders 2, 5 and 9, from = 5 gives 5 both ways, from = 6 gives
        // 9 and 5, and from = 10 gives nothing and 9.
        for (std::uint64_t k = 0; k < candidates; ++k) {
            if (candidate_holds[k] && k >= from && !next) next = k;
            if (candidate_holds[k] && k <= from) previous = k;
        }
        EXPECT_EQ(s.candidate_holding(id, from, Direction::forward), next);
        EXPECT_EQ(s.candidate_holding(id, from, Direction::backward), previous);
        // `from` is still a candidate's number, while the answer is a loop's place in the list.
        // With loops at candidates 3 and 8, from = 5 gives loop 1 forward and loop 0 backward.
        std::optional<std::size_t> next_loop, previous_loop;
        for (std::size_t i = 0; i < loop_holds.size(); ++i) {
            if (loop_holds[i] && found.loop_candidate[i] >= from && !next_loop) next_loop = i;
            if (loop_holds[i] && found.loop_candidate[i] <= from) previous_loop = i;
        }
        EXPECT_EQ(s.loop_holding(id, from, Direction::forward), next_loop);
        EXPECT_EQ(s.loop_holding(id, from, Direction::backward), previous_loop);
    }
}

TEST(PathSearch, FindsWhatAScanOfTheProgramsReportFinds) {
    std::mt19937_64 rng(20260312);
    for (session_test::DataCase const& c : session_test::data_cases()) {
        SCOPED_TRACE(c.name);
        session_test::CaseFonts const fonts(c);
        session_test::Runs const runs = session_test::run_both(c, fonts);
        Scan const found = scan(runs.program.out);
        // expect_found indexes loop_candidate by positions in loop_ids, so the two must be equally
        // long.
        ASSERT_EQ(found.loop_ids.size(), found.loop_candidate.size());
        std::set<graph_data::Id> ids(runs.session->path().begin(), runs.session->path().end());
        // Makes the searches answer for an id that is absent: counts of zero and no position.
        ids.insert(424242);  // on no path
        for (graph_data::Id const id : ids) expect_found(*runs.session, found, id, rng);
    }
}

TEST(PathSearch, FindsWhatAScanFindsOnRandomGraphs) {
    std::mt19937_64 rng(20260313);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        literal::RandomGraph g = literal::random_graph(rng, 30);
        // Copied before the run, whose callback moves g.path away; the ids to search for are taken
        // from this copy.
        graph_data::Path const path = g.path;
        session::Session s;
        std::string report;
        common::Output out(report);
        support::TempDir dir;
        (void)s.run(out, [&] { return graph_data::GraphData{std::move(g.nodes), std::move(g.path)}; },
                    (dir / "graph.png").string());
        // The report is scanned only after the flush has succeeded, so that no line is still held
        // back in `out`.
        ASSERT_TRUE(out.flush());
        Scan const found = scan(report);
        for (graph_data::Id const id : std::set<graph_data::Id>(path.begin(), path.end())) expect_found(s, found, id, rng);
    }
}

}  // namespace
