/*
 * Runs the loop checks and the loop list writer on small graphs and compares the exact bytes they
 * write and the loops they find. Both test_loops checks and the random comparison go through one
 * helper, which collects the report text, the spans found and those spans spelled out as ids.
 * Fixed cases pin each message and the order in which a candidate is judged; random graphs are
 * then held against the plain checks in namespace literal. The list writer is tested apart, as a
 * whole text and line by line.
 */
#include "loop_check/loop_check.h"

#include <gtest/gtest.h>

#include <random>

#include "loop_check/literal_loops.h"
#include "loop_check/random_graph.h"
#include "support/loops.h"

namespace {

using graph_data::Id;
using graph_data::LoopList;
using graph_data::NodeTable;
using graph_data::Path;
using support::IdLoops;

// What one run of the checks leaves behind. A span holds positions in the path, so it means
// nothing without the path it came from; the id form can be compared on its own.
struct Report {
    std::string text;
    LoopList spans;
    IdLoops loops;  // the spans written out
};

Report fast_report(NodeTable const& nodes, Path const& path) {
    Report report;
    common::Output out(report.text, 64);  // a small buffer, so the report spills many times
    loop_check::test_loops(nodes, path, report.spans, out);
    // The flush must come before anyone reads the text, since the end of the report may still be
    // in the buffer.
    EXPECT_TRUE(out.flush());
    report.loops = support::loop_ids(path, report.spans);
    return report;
}

// Five ids give six candidates, by start and then by end: 0..2, 0..3, 0..4, 1..3, 1..4 and 2..4.
// In 1 2 3 4 2 1 the second 2 is reported as reused before its link to 1 is looked at.
TEST(TestLoops, ReportsTheWorkedExampleAndFindsItsThreeLoops) {
    NodeTable const nodes{{1, {2}}, {2, {3}}, {3, {1, 4}}, {4, {2}}};
    Report const report = fast_report(nodes, {1, 2, 3, 4, 2});
    EXPECT_EQ(report.text,
              "Testing Path: 1 2 3 1 \nIs A Good Loop \n\n"
              "Testing Path: 1 2 3 4 1 \npath list is not a complete / viable line to make a cicle\n\n"
              "Testing Path: 1 2 3 4 2 1 \nPoint was used more then 1 time\n\n"
              "Testing Path: 2 3 4 2 \nIs A Good Loop \n\n"
              "Testing Path: 2 3 4 2 2 \nPoint was used more then 1 time\n\n"
              "Testing Path: 3 4 2 3 \nIs A Good Loop \n\n");
    // Both ends of a span are inclusive and the closing id is left out: {1, 3} covers 2, 3, 4 and
    // is spelled out as 2, 3, 4, 2.
    EXPECT_EQ(report.spans, (LoopList{{0, 2}, {1, 3}, {2, 4}}));
    EXPECT_EQ(report.loops, (IdLoops{{1, 2, 3, 1}, {2, 3, 4, 2}, {3, 4, 2, 3}}));
}

constexpr char no_node[] = "There is no node with id that is found in path\n\n";
constexpr char reused[] = "Point was used more then 1 time\n\n";
constexpr char no_link[] = "path list is not a complete / viable line to make a cicle\n\n";
constexpr char good[] = "Is A Good Loop \n\n";

// A candidate is judged step by step and the first failure decides; within a step a missing node
// comes first, then a reused id, then a missing link. So 1 1 2 1 is a reuse when 1 links to
// itself, because the first step passes, but a missing link when it does not.
TEST(TestLoops, JudgesShortPathsRepeatedIdsAndMissingOrRepeatedRecords) {
    NodeTable const ring{{1, {2}}, {2, {3}}, {3, {1}}};
    struct Case { char const* name; NodeTable nodes; Path path; std::string want; IdLoops loops; };
    Case const cases[] = {
        {"fewer than three ids", ring, {1, 2}, "", {}},
        {"unknown start", {{1, {2}}, {2, {3}}, {3, {1, 4}}, {4, {2}}}, {5, 1, 2},
         std::string("Testing Path: 5 1 2 5 \n") + no_node, {}},
        {"empty node table", {}, {1, 2, 3}, std::string("Testing Path: 1 2 3 1 \n") + no_node, {}},
        {"path written closed", ring, {1, 2, 3, 1},
         std::string("Testing Path: 1 2 3 1 \n") + good + "Testing Path: 1 2 3 1 1 \n" + reused +
             "Testing Path: 2 3 1 2 \n" + good,
         {{1, 2, 3, 1}, {2, 3, 1, 2}}},
        {"id twice in a row, self link", {{1, {1, 2}}, {2, {1}}}, {1, 1, 2},
         std::string("Testing Path: 1 1 2 1 \n") + reused, {}},
        {"id twice in a row, no self link", {{1, {2}}, {2, {1}}}, {1, 1, 2},
         std::string("Testing Path: 1 1 2 1 \n") + no_link, {}},
        {"first record of an id decides", {{1, {2}}, {2, {3}}, {3, {2}}, {3, {1}}}, {1, 2, 3},
         std::string("Testing Path: 1 2 3 1 \n") + no_link, {}},
        {"link to an id without a record: found one step later", {{1, {7}}, {2, {1}}}, {1, 7, 2},
         std::string("Testing Path: 1 7 2 1 \n") + no_node, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Report const report = fast_report(c.nodes, c.path);
        EXPECT_EQ(report.text, c.want);
        EXPECT_EQ(report.loops, c.loops);
    }
}

// Spans {0, 2} and {3, 5} hold the same ids, and both stay in the result: loops are told apart by
// position, not by content. Longer stretches of this path repeat an id and fail.
TEST(TestLoops, RepeatedStretchIsReportedEachTime) {
    NodeTable const ring{{1, {2}}, {2, {3}}, {3, {1}}};
    Report const report = fast_report(ring, {1, 2, 3, 1, 2, 3});
    EXPECT_EQ(report.loops, (IdLoops{{1, 2, 3, 1}, {2, 3, 1, 2}, {3, 1, 2, 3}, {1, 2, 3, 1}}));
}

TEST(TestLoops, AgreesWithThePlainChecksOnRandomGraphs) {
    std::mt19937_64 rng(20261215);
    for (int round = 0; round < 5000; ++round) {
        literal::RandomGraph const c = literal::random_graph(rng);
        std::string want;
        IdLoops want_loops;
        literal::test_loops(c.nodes, c.path, want_loops, want);
        Report const report = fast_report(c.nodes, c.path);
        // The text is compared first because it shows the verdict of every candidate; the round
        // number tells which graph of the seeded sequence differed.
        ASSERT_EQ(report.text, want) << "round " << round;
        ASSERT_EQ(report.loops, want_loops) << "round " << round;
    }
}

TEST(FormatLoopList, WritesAHeadingAndALinePerLoopAsLoopListLineDoes) {
    struct Case { IdLoops loops; std::string want; };
    // The cases cover no loops, where the heading still appears, the 20 digits of the largest id,
    // and an id past 32 bits.
    Case const cases[] = {
        {{}, "List of loops:\n"},
        {{{1, 2, 3, 1}, {1, 2, 3, 4, 1}},
         "List of loops:\n"
         " \xE2\x80\xA2 Loop (1, 2, 3, 1) is a cycle\n"
         " \xE2\x80\xA2 Loop (1, 2, 3, 4, 1) is a cycle\n"},
        {{{UINT64_MAX, 0, UINT64_MAX}},
         "List of loops:\n \xE2\x80\xA2 Loop (18446744073709551615, 0, 18446744073709551615) is a cycle\n"},
        {{{9876543210, 1, 9876543210}},
         "List of loops:\n \xE2\x80\xA2 Loop (9876543210, 1, 9876543210) is a cycle\n"},
    };
    for (Case const& c : cases) {
        // The writer takes a path and spans, so the id lists are first turned into that form.
        support::PathLoops const made = support::path_loops(c.loops);
        EXPECT_EQ(loop_check::format_loop_list(made.path, made.loops), c.want);
        // The picture asks for the same lines one at a time, without their line feeds.
        std::string by_line;
        // Starting with text in the string shows that each call replaces the line instead of
        // appending to it.
        std::string line = "left over";
        ASSERT_EQ(loop_check::loop_list_line_count(made.loops), c.loops.size() + 1);
        for (std::size_t k = 0; k < loop_check::loop_list_line_count(made.loops); ++k) {
            loop_check::loop_list_line(made.path, made.loops, k, line);
            EXPECT_EQ(line.find('\n'), std::string::npos);
            by_line += line + '\n';
        }
        EXPECT_EQ(by_line, c.want);
    }
}

// A loop is a stretch of the path, not a copy: the lines read the ids from where the loop was found.
TEST(FormatLoopList, LoopsAreStretchesOfThePath) {
    Path const path{7, 1, 2, 3, 9};
    // Spans may overlap, come in any order and cover a single id: {4, 4} is 9 and its closing 9.
    // No node table is passed, so the writer formats what it is given without judging it.
    EXPECT_EQ(loop_check::format_loop_list(path, {{1, 3}, {0, 4}, {4, 4}}),
              "List of loops:\n"
              " \xE2\x80\xA2 Loop (1, 2, 3, 1) is a cycle\n"
              " \xE2\x80\xA2 Loop (7, 1, 2, 3, 9, 7) is a cycle\n"
              " \xE2\x80\xA2 Loop (9, 9) is a cycle\n");
}

}  // namespace
