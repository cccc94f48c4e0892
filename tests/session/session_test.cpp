// A session answers for any part of its run exactly as the program printed and drew it: held against
// the real program's standard output and graph.png on a table of data files.

#include "session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "loop_check/loop_check.h"
#include "picture/chart/label.h"
#include "picture/chart/layout.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture/paint/shapes.h"
#include "session/runs.h"
#include "support/png_decode.h"

namespace {

using session_test::CaseFonts;
using session_test::Runs;

// Runs write against an Output that ends in a string and returns the string. The flush comes
// before the return, because bytes still waiting in the buffer would otherwise be absent from the
// answer.
std::string written(auto&& write) {
    std::string text;
    common::Output out(text, 256);  // small, so that long answers spill
    write(out);
    EXPECT_TRUE(out.flush());
    return text;
}

// Counts occurrences that do not overlap, since the search resumes after the whole match. what
// must not be empty: the position would then stay where it is and the loop would not end.
std::size_t count_of(std::string const& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++count;
    return count;
}

// Holds the session's report, exit status, diagnostic and counts against the program's, then asks
// for the same counts again without a run. The report comes first and is an ASSERT, because the
// later expectations count phrases in the program's output.
TEST(Session, RunsAndCountsAsTheProgramDoes) {
    for (session_test::DataCase const& c : session_test::data_cases()) {
        SCOPED_TRACE(c.name);
        CaseFonts const fonts(c);
        Runs const runs = session_test::run_both(c, fonts);
        // Compared as a bool, so that a mismatch does not print two whole reports into the test
        // log.
        ASSERT_TRUE(runs.session_out == runs.program.out) << "the reports differ";
        EXPECT_EQ(runs.program.exit_status, c.name == "malformed-number" || c.broken_text ? 101 : 0);
        EXPECT_EQ(runs.session_status, runs.program.exit_status);
        // The program ends its diagnostic with a newline that the session's text lacks. An empty
        // diagnostic has to match an empty error stream, not a lone newline.
        EXPECT_EQ(runs.program.err, runs.session->diagnostic().empty() ? "" : runs.session->diagnostic() + "\n");

        session::Counts const counts = runs.session->counts();
        EXPECT_EQ(counts.candidates, count_of(runs.program.out, "Testing Path: "));
        EXPECT_EQ(counts.good_loops, count_of(runs.program.out, "Is A Good Loop "));
        EXPECT_EQ(counts.report_bytes, runs.program.out.size());
        EXPECT_EQ(counts.report_lines, runs.lines());
        EXPECT_EQ(counts.picture_height, runs.png ? runs.png->height : 0);
        EXPECT_EQ(counts.status, runs.program.exit_status);
        // Counted before the run, from the data alone, where the run does not stop on its text.
        if (c.broken_text) continue;
        // This case has no parsed data to pass to count_run, so its counts come from the call that
        // takes none.
        if (c.name == "malformed-number") {
            EXPECT_EQ(session::count_unread_run(), counts);
        } else {
            EXPECT_EQ(session::count_run(c.data ? graph_data::read_data(*c.data) : graph_data::GraphData{}), counts);
        }
    }
}

// Cuts the report into ranges and checks that the pieces join to the program's output, then checks
// candidates singly and in short runs at their places in the report.
TEST(Session, ReportLinesAndCandidatesAreTheReportsBytes) {
    std::mt19937_64 rng(20260310);
    for (session_test::DataCase const& c : session_test::data_cases()) {
        SCOPED_TRACE(c.name);
        CaseFonts const fonts(c);
        Runs const runs = session_test::run_both(c, fonts);
        session::Session const& s = *runs.session;
        std::size_t const lines = runs.lines();
        for (int round = 0; round < 20; ++round) {
            // Cuts anywhere, a line past the end included.
            std::vector<std::uint64_t> cuts{0, lines + 3};
            // Rounds add 0 to 4 inner cuts, so round 0 asks for the whole report at once and round
            // 4 asks for five pieces. Equal cuts are allowed and give an empty piece.
            for (int k = round % 5; k > 0; --k) cuts.push_back(std::uniform_int_distribution<std::uint64_t>(0, lines + 3)(rng));
            // Sorted, neighbouring cuts form ranges that meet without gap or overlap, so each line
            // is written once and in order.
            std::sort(cuts.begin(), cuts.end());
            std::string joined;
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
                joined += written([&](common::Output& out) { s.write_report_lines(cuts[k], cuts[k + 1], out); });
            ASSERT_TRUE(joined == runs.program.out) << "round " << round << ": the lines joined differ";
        }
        std::uint64_t const candidates = s.counts().candidates;
        // A range that starts just past the last candidate writes nothing.
        EXPECT_EQ(written([&](common::Output& out) { s.write_candidates(candidates, candidates + 2, out); }), "");
        // Without candidates, candidates - 1 below would wrap around. A run that stopped before
        // its checks has no verdicts to ask for.
        if (candidates == 0 || s.reached() < session::Reached::checked) continue;
        for (int round = 0; round < 30; ++round) {
            // Round 0 takes the last candidate, and the other rounds take one at random.
            std::uint64_t const k = round == 0 ? candidates - 1 : std::uniform_int_distribution<std::uint64_t>(0, candidates - 1)(rng);
            // Lengths cycle through 0, 1 and 2 and are clamped at the end, so empty ranges are
            // asked for too.
            std::uint64_t const end = std::min(candidates, k + round % 3);
            EXPECT_EQ(written([&](common::Output& out) { s.write_candidates(k, end, out); }),
                      runs.report_lines(1 + 3 * k, 1 + 3 * end)) << "candidates " << k << " to " << end;
            EXPECT_EQ(std::string(loop_check::verdict_text(s.verdict(k))), runs.report_lines(2 + 3 * k, 4 + 3 * k));
        }
    }
}

// The ids of a report line, in order: a header's, or a loop list line's.
std::vector<graph_data::Id> ids_of(std::string const& line) {
    std::vector<graph_data::Id> ids;
    // Each step skips to the end of the current number and then to the next digit. When a number
    // ends the text, the inner search gives npos, the outer one does too, and the loop stops.
    for (std::size_t at = line.find_first_of("0123456789"); at != std::string::npos;
         at = line.find_first_of("0123456789", line.find_first_not_of("0123456789", at)))
        ids.push_back(std::stoull(line.substr(at)));
    return ids;
}

// Rebuilds the list of good candidates from the printed verdicts, then checks that loop i of the
// session is the i-th of them, with the same ids and the same printed line.
TEST(Session, GoodLoopsAreTheLoopListAndTheirCandidates) {
    for (session_test::DataCase const& c : session_test::data_cases()) {
        SCOPED_TRACE(c.name);
        CaseFonts const fonts(c);
        Runs const runs = session_test::run_both(c, fonts);
        session::Session const& s = *runs.session;
        // A run that stopped before its loop list has no list lines to compare with.
        if (s.reached() < session::Reached::listed) continue;
        std::uint64_t const candidates = s.counts().candidates;
        std::vector<std::uint64_t> good;  // by the report's verdicts
        for (std::uint64_t k = 0; k < candidates; ++k)
            if (runs.report_lines(2 + 3 * k, 3 + 3 * k) == "Is A Good Loop \n") good.push_back(k);
        std::size_t const list = 2 + 3 * candidates;  // the first loop's line
        // Must hold before the loop below, which indexes the session's loops by positions in good.
        ASSERT_EQ(s.loops().size(), good.size());
        for (std::size_t i = 0; i < good.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s.loop_candidate(i), good[i]);
            // open_ids leaves out the closing id, while the report prints it, so the first id is
            // appended before comparing.
            std::span<graph_data::Id const> const open = graph_data::open_ids(s.path(), s.loops()[i]);
            std::vector<graph_data::Id> ids(open.begin(), open.end());
            ids.push_back(open.front());
            EXPECT_EQ(ids, ids_of(runs.report_lines(list + i, list + i + 1)));
            // Asks for no line, one line, up to three, and an end past the list, which is cut at
            // the last loop. With 3 loops and i = 2, the ends 2, 3, 5 and 4 give 0, 1, 1 and 1
            // lines.
            for (std::size_t const end : {i, i + 1, i + 3, good.size() + 1})
                EXPECT_EQ(written([&](common::Output& out) { s.write_loop_lines(i, end, out); }),
                          runs.report_lines(list + i, list + std::min(std::max(end, i), good.size())));
        }
    }
}

// A path of 3,000 ids of seven digits through no node: every candidate is "There is no node ...", and
// a header of L ids is "Testing Path: ", L ids of eight bytes with their spaces, the closing id and " \n".
TEST(Session, CountsAReportOfTensOfGigabytesBeforeItsRun) {
    // The node table stays empty, so no id of the path has a node. No session runs here: count_run
    // gets its totals from the data alone.
    graph_data::GraphData data;
    for (graph_data::Id id = 1000000; id < 1003000; ++id) data.path.push_back(id);
    std::uint64_t const n = data.path.size();
    std::uint64_t candidates = 0, bytes = 0;
    // For n = 3,000 there are 2,998 stretches of length 3 and one of length 3,000, which makes
    // 4,495,501 candidates in all.
    for (std::uint64_t length = 3; length <= n; ++length) {  // n - length + 1 stretches of each length
        candidates += n - length + 1;
        // 14 bytes for "Testing Path: ", 8 for each id, 9 for the closing id with " \n", and 48
        // for the candidate's other two lines. A stretch of three ids takes 95 bytes.
        bytes += (n - length + 1) * (14 + 8 * length + 9 + 48);
    }
    session::Counts const counts = session::count_run(data);
    EXPECT_EQ(counts.candidates, candidates);
    EXPECT_EQ(counts.good_loops, 0u);
    // One opening line, three for each candidate, then the list heading, the blank line and the
    // two closing lines.
    EXPECT_EQ(counts.report_lines, 1 + 3 * candidates + 4);
    EXPECT_EQ(counts.report_bytes, std::string_view("Starting...\n").size() + bytes +
                                       std::string_view("List of loops:\n\nGraph saved to graph.png\nJob done...\n").size());
    // The same total written out, which also guards the sum above. It does not fit in 32 bits, so
    // a narrower counter would fail here.
    EXPECT_EQ(counts.report_bytes, 36'355'116'652u);
    EXPECT_EQ(counts.picture_height, 940u);
}

// Where the session's answer and the decoded file first differ, or nothing.
std::string first_difference(std::span<std::uint8_t const> rows, std::span<std::uint8_t const> want, std::uint32_t first_row,
                             std::size_t pixel_bytes) {
    // want has three bytes a pixel and rows has pixel_bytes: 12 wanted bytes are 4 pixels, or 16
    // bytes of RGBA. This comes first because the loop indexes rows by want's pixel count.
    if (rows.size() != want.size() / 3 * pixel_bytes) return "sizes differ";
    for (std::size_t pixel = 0; pixel < want.size() / 3; ++pixel) {
        // The three colour bytes must match, and with four channels the alpha byte must be fully
        // opaque, as the decoded file has none to compare with.
        bool const same = std::memcmp(&rows[pixel * pixel_bytes], &want[pixel * 3], 3) == 0 &&
                          (pixel_bytes == 3 || rows[pixel * pixel_bytes + 3] == 255);
        if (!same)
            return "row " + std::to_string(first_row + pixel / picture::canvas_width) + ", column " +
                   std::to_string(pixel % picture::canvas_width);
    }
    return {};
}

// Asks for bands of rows in both channel layouts and compares each with the same rows of the
// decoded graph.png. Where the program left no picture, the session's height must be 0.
TEST(Session, RowsAreTheRowsOfGraphPng) {
    std::mt19937_64 rng(20260311);
    for (session_test::DataCase const& c : session_test::data_cases()) {
        SCOPED_TRACE(c.name);
        CaseFonts const fonts(c);
        Runs const runs = session_test::run_both(c, fonts);
        session::Session const& s = *runs.session;
        ASSERT_EQ(s.picture_height(), runs.png ? runs.png->height : 0);
        if (!runs.png) continue;
        ASSERT_TRUE(runs.png->ok());
        std::uint32_t const height = runs.png->height;
        // The first and last rows, both sides of the chart's last row and of each line's strip, and anywhere.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> bands{{0, 1}, {height - 1, height}, {0, height},
                                                                  {picture::chart_rows - 2, picture::chart_rows + 41}};
        for (int k = 0; k < 12; ++k) {
            std::uint32_t const first = std::uniform_int_distribution<std::uint32_t>(0, height - 1)(rng);
            // The end is drawn from first upwards, so a band may be empty; its buffer and the
            // wanted span are then both empty.
            bands.emplace_back(first, std::uniform_int_distribution<std::uint32_t>(first, height)(rng));
        }
        for (auto const& [first, end] : bands) {
            for (picture::Channels const channels : {picture::Channels::rgb, picture::Channels::rgba}) {
                // The enumerator's value is the number of bytes in a pixel, which sizes the
                // buffer.
                std::size_t const pixel_bytes = static_cast<std::size_t>(channels);
                std::vector<std::uint8_t> rows(std::size_t{end - first} * picture::canvas_width * pixel_bytes);
                ASSERT_TRUE(s.rows(first, end, channels, rows).ok());
                std::span<std::uint8_t const> const want = std::span(runs.png->rgb).subspan(
                    std::size_t{first} * picture::canvas_width * 3, std::size_t{end - first} * picture::canvas_width * 3);
                ASSERT_EQ(first_difference(rows, want, first, pixel_bytes), "") << "rows " << first << " to " << end;
            }
        }
    }
}

// Loop i alone the plain way: every link and node mark as graph.png draws them, then loop i's segments
// and marks in its colours among n loops, then the heading and the loop's line below.
std::unique_ptr<picture::Canvas> plain_loop_alone(graph_data::NodeTable const& nodes, session::Session const& s,
                                                  std::size_t i, picture::Fonts& fonts) {
    using namespace picture;
    // Height for two lines of text under the chart: the heading and the one loop's line.
    auto made = Canvas::create(canvas_width, canvas_height(2).value());
    std::unique_ptr<Canvas> canvas = std::move(made).value();
    canvas->fill(background_colour);
    PositionMap const positions = place_nodes(nodes);
    // The disc goes down before the label, which would otherwise be covered by it.
    auto const mark = [&](graph_data::NodeView node, PixelPoint at, Rgb colour) {
        fill_disc(*canvas, at, disc_radius, colour);
        EXPECT_TRUE(NodeLabel(node.id, at).draw(*canvas, fonts).ok());
    };
    // Links are drawn before any mark, so that the discs cover their ends. A link to an id without
    // a position is skipped, and so is one whose two ends fall on the same pixel.
    for (graph_data::NodeView const node : nodes)
        if (std::optional<PixelPoint> const from = positions.find(node.id))
            for (graph_data::Id const link : node.links)
                if (std::optional<PixelPoint> const to = positions.find(link); to && *to != *from)
                    fill_band(*canvas, *from, *to, link_width, mark_colour);
    for (graph_data::NodeView const node : nodes)
        if (std::optional<PixelPoint> const at = positions.find(node.id)) mark(node, *at, mark_colour);
    std::span<graph_data::Id const> const open = graph_data::open_ids(s.path(), s.loops()[i]);
    std::vector<graph_data::Id> ids(open.begin(), open.end());
    // Closes the loop, so that the last segment leads back to the first id: three open ids give
    // three segments.
    ids.push_back(open.front());
    std::size_t const n = s.loops().size();
    for (std::size_t j = 0; j + 1 < ids.size(); ++j) {
        std::optional<PixelPoint> const from = positions.find(ids[j]);
        std::optional<PixelPoint> const to = positions.find(ids[j + 1]);
        // Segments are coloured by their own index j, while the marks below all take the colour of
        // loop i. Both are scaled to n, the number of loops.
        if (from && to && *from != *to) fill_band(*canvas, *from, *to, segment_width, loop_colour(j, n));
    }
    // Goes through the table rather than the loop's ids, so the closing id does not mark its node
    // twice and marks that overlap are laid in table order. They come after the segments to cover
    // their ends.
    for (graph_data::NodeView const node : nodes)
        if (std::optional<PixelPoint> const at = positions.find(node.id))
            if (std::find(ids.begin(), ids.end(), node.id) != ids.end()) mark(node, *at, loop_colour(i, n));
    std::string line;
    for (std::size_t k = 0; k < 2; ++k) {
        loop_check::loop_list_line(s.path(), s.loops(), k == 0 ? 0 : i + 1, line);
        EXPECT_TRUE(draw_loop_list_line(*canvas, fonts, k, line).ok());
    }
    return canvas;
}

// Compares loop_alone with the picture plain_loop_alone paints step by step, through both ways of
// getting pixels out: the encoded PNG and the raw rows.
TEST(Session, ALoopAloneIsThatLoopOverTheGraph) {
    for (session_test::DataCase const& c : session_test::data_cases()) {
        if (c.broken_text || !c.data) continue;
        SCOPED_TRACE(c.name);
        CaseFonts const fonts(c);
        Runs const runs = session_test::run_both(c, fonts);
        session::Session const& s = *runs.session;
        if (s.loops().empty()) continue;
        graph_data::GraphData const data = graph_data::read_data(*c.data);
        picture::Fonts plain_fonts;
        // The first, middle and last loop. The set drops repeats, so one loop is tested once,
        // while the 55 loops of "many-loops" give 0, 27 and 54.
        for (std::size_t const i : std::set<std::size_t>{0, s.loops().size() / 2, s.loops().size() - 1}) {
            SCOPED_TRACE(i);
            auto alone = s.loop_alone(i);
            ASSERT_TRUE(alone.ok()) << alone.error().message;
            std::string png;
            // The encoder hands over its bytes through this callback, which appends them in order
            // to form the complete file.
            ASSERT_TRUE(alone.value()->encode([&](std::span<std::uint8_t const> bytes) {
                png.append(reinterpret_cast<char const*>(bytes.data()), bytes.size());
                return common::success();
            }).ok());
            support::DecodedPng const decoded = support::decode_png(png);
            ASSERT_TRUE(decoded.ok()) << decoded.error;
            std::unique_ptr<picture::Canvas> const want = plain_loop_alone(data.nodes, s, i, plain_fonts);
            ASSERT_EQ(support::first_difference(decoded, *want), "");
            std::vector<std::uint8_t> rows(want->row_bytes() * want->height());
            ASSERT_TRUE(alone.value()->rows(0, want->height(), picture::Channels::rgb, rows).ok());
            // Compares the rows with the canvas's own bytes in one pass, over row_bytes times
            // height bytes.
            ASSERT_TRUE(std::equal(rows.begin(), rows.end(), want->data()));
        }
    }
}

}  // namespace
