// Candidates numbered, verdicts looked up at once and the report counted without a walk, each held
// against the plain checks of every candidate.

#include "loop_check/verdicts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "loop_check/candidate_lines.h"
#include "loop_check/candidates.h"
#include "loop_check/literal_loops.h"
#include "loop_check/random_graph.h"
#include "loop_check/report_size.h"

namespace {

using graph_data::LoopList;
using loop_check::Candidate;

// Candidates are numbered from 0 by start, then by end. For five ids, 0..2 is number 0, 1..3 is
// number 3 and 2..4 is number 5, which makes a count of 6. Both directions are checked, number
// from candidate and candidate from number.
TEST(Candidates, NumbersRunInReportOrder) {
    for (std::size_t n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        std::uint64_t k = 0;
        // The bound is written s + 2 < n because n - 2 would wrap round for paths shorter than two
        // ids. Below three ids the loop does not run and the count must be 0.
        for (std::size_t s = 0; s + 2 < n; ++s)
            for (std::size_t t = s + 2; t < n; ++t, ++k) {
                ASSERT_EQ(loop_check::candidate_number(n, {s, t}), k);
                ASSERT_EQ(loop_check::candidate_at(n, k), (Candidate{s, t}));
            }
        EXPECT_EQ(loop_check::candidate_count(n), k);
    }
    // Counts past 2^32: a path of 3,000 ids, and one of 2^32 + 5 ids.
    struct Case { std::size_t n; std::uint64_t count; };
    // The count is (n - 1)(n - 2) / 2, so 3,000 ids give 1,499 * 2,999 = 4,495,501. For the long
    // path the even factor is halved before multiplying: the full product would pass 2^64, while
    // the halved one still fits.
    Case const cases[] = {{3000, 4'495'501}, {(std::size_t{1} << 32) + 5, ((std::uint64_t{1} << 31) + 2) * ((std::uint64_t{1} << 32) + 3)}};
    for (Case const& c : cases) {
        std::size_t const n = c.n;
        EXPECT_EQ(loop_check::candidate_count(n), c.count);
        EXPECT_EQ(loop_check::candidate_at(n, c.count - 1), (Candidate{n - 3, n - 1}));
        // The first candidate of a start is where an answer off by one would land in the row of
        // the start before it.
        for (std::size_t const s : {std::size_t{1}, n / 3, n / 2 + 1, n - 4})
            EXPECT_EQ(loop_check::candidate_at(n, loop_check::first_candidate(n, s)), (Candidate{s, s + 2}));
    }
}

// The plain checks' verdict of one candidate, as its report line says it.
std::string plain_verdict(graph_data::NodeTable const& nodes, graph_data::Path const& path, Candidate c) {
    // The end is inclusive, hence the + 1, and the closing id is added after the copy as the plain
    // check expects.
    std::vector<graph_data::Id> candidate(path.begin() + static_cast<std::ptrdiff_t>(c.start),
                                          path.begin() + static_cast<std::ptrdiff_t>(c.end) + 1);
    candidate.push_back(path[c.start]);
    std::string text;
    // The plain check writes nothing for a good loop, so that message is supplied here.
    return literal::is_good_loop(nodes, candidate, text) ? "Is A Good Loop \n\n" : text;
}

TEST(VerdictTable, AgreesWithThePlainChecksOnRandomGraphs) {
    std::mt19937_64 rng(20260301);
    for (int round = 0; round < 3000; ++round) {
        // Rounds alternate between paths of at most 12 and at most 40 ids. Ids come from only
        // eight values, so any path longer than eight must repeat one.
        literal::RandomGraph const g = literal::random_graph(rng, round % 2 == 0 ? 12 : 40);
        loop_check::PathFacts const facts(g.nodes, g.path);
        loop_check::VerdictTable const table(facts);
        for (std::size_t s = 0; s + 2 < g.path.size(); ++s)
            for (std::size_t t = s + 2; t < g.path.size(); ++t)
                ASSERT_EQ(loop_check::verdict_text(table.verdict({s, t})), plain_verdict(g.nodes, g.path, {s, t}))
                    << "round " << round << ", candidate " << s << ".." << t;
    }
}

// The size counted, and the good loops found from the links, against the report and the loop list that
// the checks write.
TEST(ReportSize, IsTheSizeOfTheReportWritten) {
    std::mt19937_64 rng(20260302);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        literal::RandomGraph const g = literal::random_graph(rng, round % 2 == 0 ? 12 : 40);
        std::string report;
        LoopList loops;
        {
            // The inner scope ends the output's use of the string, flushed, before its size is
            // taken.
            common::Output out(report);
            loop_check::test_loops(g.nodes, g.path, loops, out);
            ASSERT_TRUE(out.flush());
        }
        std::string const loop_list = loop_check::format_loop_list(g.path, loops);
        loop_check::ReportSize const size = loop_check::report_size(g.nodes, g.path);
        // The four values are the candidates, the good loops, the bytes of the report and the
        // bytes of the loop list.
        ASSERT_EQ(size, (loop_check::ReportSize{loop_check::candidate_count(g.path.size()), loops.size(),
                                                report.size(), loop_list.size()}));

        loop_check::PathFacts const facts(g.nodes, g.path);
        loop_check::VerdictTable const table(facts);
        LoopList found;
        loop_check::find_good_loops(table, [&](graph_data::LoopSpan loop) { found.push_back(loop); });
        // The good loops are put in order of start, then end, before comparing, so the test does
        // not depend on the order in which they are handed over.
        std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) {
            return std::pair{a.start, a.end} < std::pair{b.start, b.end};
        });
        ASSERT_EQ(found, loops);
    }
}

// The line of a candidate that a range of lines starts or ends inside is cut at the line, not the byte.
TEST(CandidateLines, WritesAnyRunOfItsThreeLines) {
    loop_check::CandidateLines lines;
    // The id given to start is the one that closes the line; it still has to be added as the first
    // id, which is why it is passed twice.
    lines.start(18446744073709551615u);
    for (graph_data::Id const id : {graph_data::Id{18446744073709551615u}, graph_data::Id{0}, graph_data::Id{7}}) lines.add(id);
    std::string const whole = "Testing Path: 18446744073709551615 0 7 18446744073709551615 \n"
                              "Point was used more then 1 time\n\n";
    // Entry k is the number of bytes in the first k lines: 0, 61, 93 and 94. The third line is the
    // empty one after the verdict, a single line feed.
    std::size_t const line_end[] = {0, whole.find('\n') + 1, whole.size() - 1, whole.size()};
    for (std::size_t first = 0; first <= 3; ++first)
        for (std::size_t end = first; end <= 3; ++end) {
            std::string text;
            {
                common::Output out(text);
                lines.write_lines(out, loop_check::Verdict::point_reused, first, end);
                ASSERT_TRUE(out.flush());
            }
            EXPECT_EQ(text, whole.substr(line_end[first], line_end[end] - line_end[first])) << first << ", " << end;
        }
}

}  // namespace
