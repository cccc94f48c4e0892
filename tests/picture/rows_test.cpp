// The picture streamed a row at a time must be the picture drawn whole: the chart rows held, each line of
// the loop list text drawn into a band of its own when its rows come, background below. Held against a
// whole-canvas drawing of the same data, pixel for pixel, here and through the real graph.png.

#include "picture/rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "loop_check/loop_check.h"
#include "picture/chart/chart.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture/picture.h"
#include "picture/png/png_file.h"
#include "picture/text/font_lookup.h"
#include "support/fonts.h"
#include "support/loops.h"
#include "support/png_read.h"
#include "support/random_picture.h"
#include "support/temp_dir.h"
#include "support/whole_picture.h"

namespace {

using graph_data::Id;
using graph_data::LoopList;
using graph_data::NodeTable;
using graph_data::Path;
using picture::Canvas;
using picture::ChartPoint;
using picture::PositionMap;

std::unique_ptr<Canvas> background_canvas(std::uint32_t height, int first_row = 0) {
    auto made = Canvas::create(picture::canvas_width, height, first_row);
    if (!made.ok()) throw std::runtime_error(made.error().message);
    std::unique_ptr<Canvas> canvas = std::move(made).value();
    canvas->fill(picture::background_colour);
    return canvas;
}

// The first and last rows of a canvas that hold anything but background; {-1, -1} when none does.
std::pair<int, int> painted_rows(Canvas const& canvas) {
    std::pair<int, int> rows{-1, -1};
    for (int row = canvas.first_row(); row < canvas.end_row(); ++row)
        for (int column = 0; column < static_cast<int>(canvas.width()); ++column)
            if (canvas.at(column, row) != picture::background_colour) {
                if (rows.first < 0) rows.first = row;
                rows.second = row;
                break;
            }
    return rows;
}

// As low as the chart frame lets anything go: discs with the widest labels along the bottom edge, link
// lines and loop segments along it and into its corners. The lowest of them must touch the bound
// exactly, and nothing may pass it.
TEST(PictureRows, ChartMarksStopAboveTheText) {
    EXPECT_EQ(picture::chart_reach_row, 820);  // a disc of radius 30 on the bottom row of the frame, 790
    EXPECT_EQ(picture::text_top_row, 825);     // line 0's cells start floor(0.24 x 24.19) = 5 rows above 830

    auto canvas = background_canvas(picture::canvas_height(1).value());
    picture::Fonts fonts;
    constexpr double below = -1e9;
    PositionMap const positions{{1, {0, below}}, {2, {800, below}}, {3, {400, -5}}, {4, {1e9, 1e9}}};
    NodeTable const nodes{{1, {2, 3, 4}}, {2, {3, 4}}, {3, {4}}};
    support::PathLoops const loop = support::path_loops({{1, 2, 3, 4, 1}});
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), loop.path, loop.loops);
    picture::Cover const everything = picture::Cover::everything_shows();
    ASSERT_TRUE(picture::draw_chart(*canvas, fonts, items, everything).ok());
    LoopList const no_loops;
    for (double x = -50; x <= 850; x += 12.5) {
        PositionMap const widest_at{{UINT64_MAX, {x, below}}};
        NodeTable const widest{{UINT64_MAX, {}}};
        picture::ChartItems const mark(graph_data::NodeTable(widest), picture::PositionMap(widest_at), {}, no_loops);
        ASSERT_TRUE(picture::draw_chart(*canvas, fonts, mark, everything).ok());
    }
    EXPECT_EQ(painted_rows(*canvas).second, picture::chart_reach_row);
    EXPECT_LT(picture::chart_reach_row, static_cast<int>(picture::chart_rows));
}

// Tall capitals with accents and deep descenders, and a line long enough to run off the canvas.
TEST(PictureRows, EachLineKeepsToItsStrip) {
    picture::Fonts fonts;
    std::string const line = "\xC3\x85\xC3\x89\xC3\x87|gjpqy()[]{}\xC5\xA0 " + std::string(60, '8');
    for (std::size_t const k : {0, 1, 7}) {
        SCOPED_TRACE(k);
        auto canvas = background_canvas(picture::canvas_height(8).value());
        ASSERT_TRUE(picture::draw_loop_list_line(*canvas, fonts, k, line).ok());
        auto const [first, last] = painted_rows(*canvas);
        int const strip_top = picture::text_top_row + static_cast<int>(k * picture::strip_rows);
        ASSERT_GE(first, strip_top);
        EXPECT_LT(last, strip_top + static_cast<int>(picture::strip_rows));
    }
}

// What the first difference between a row stream and the whole canvas is, or nothing.
std::string first_difference(std::vector<std::uint8_t> const& rgb, Canvas const& whole) {
    std::size_t const bytes = whole.row_bytes() * whole.height();
    if (rgb.size() != bytes) return "streamed " + std::to_string(rgb.size()) + " bytes, whole " + std::to_string(bytes);
    auto const mismatch = std::mismatch(rgb.begin(), rgb.end(), whole.data());
    if (mismatch.first == rgb.end()) return {};
    std::size_t const at = static_cast<std::size_t>(mismatch.first - rgb.begin());
    return "row " + std::to_string(at / whole.row_bytes()) + ", column " + std::to_string(at % whole.row_bytes() / 3);
}

TEST(PictureRows, StreamMatchesTheWholeCanvas) {
    std::mt19937_64 rng(20261215);
    picture::Fonts fonts;
    // So the lines too wide for the canvas are cut short by the stream and walked to their end by the whole.
    auto chart = background_canvas(picture::chart_rows);
    auto strip = background_canvas(picture::strip_rows, picture::text_top_row);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        support::RandomPicture const p = support::random_picture(rng, round % 2 == 0);
        picture::TextLines const text = p.text();
        support::WholePicture const whole = support::draw_whole_picture(fonts, p.nodes, p.positions, p.path, p.loops, text);
        ASSERT_TRUE(whole.drawn.ok()) << whole.drawn.error().message;

        // The chart as the program draws it, with a plan of what shows, however small.
        chart->fill(picture::background_colour);
        picture::ChartItems const items(graph_data::NodeTable(p.nodes), picture::PositionMap(p.positions), p.path, p.loops);
        picture::Cover const cover = picture::Cover::plan(*chart, fonts, items);
        common::Status const drawn = picture::draw_chart(*chart, fonts, items, cover);
        ASSERT_TRUE(drawn.ok()) << drawn.error().message;
        picture::PictureRows rows(*chart, *strip, text, fonts, whole.canvas->height());
        std::vector<std::uint8_t> rgb;
        for (std::uint32_t row = 0; row < rows.height(); ++row) {
            std::uint8_t const* data = rows.next();
            rgb.insert(rgb.end(), data, data + chart->row_bytes());
        }
        ASSERT_TRUE(rows.text_drawn().ok()) << rows.text_drawn().error().message;
        ASSERT_EQ(first_difference(rgb, *whole.canvas), "");
    }
}

picture::TextLines loop_list_text(Path const& path, LoopList const& loops) {
    return {loop_check::loop_list_line_count(loops),
            [&path, &loops](std::size_t k, std::string& line) { loop_check::loop_list_line(path, loops, k, line); }};
}

// Through draw_image and the file it writes: the whole canvas decoded back, and the console line.
TEST(DrawImage, FileHoldsTheWholeCanvas) {
    std::mt19937_64 rng(7);
    picture::Fonts fonts;
    support::TempDir dir;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        support::RandomPicture const p = support::random_picture(rng, true);
        picture::TextLines const text = p.text();
        support::WholePicture const whole = support::draw_whole_picture(fonts, p.nodes, p.positions, p.path, p.loops, text);
        std::string printed;
        common::Output out(printed);
        common::Status const drawn = picture::draw_image(p.nodes, p.path, p.loops, text, out, (dir / "graph.png").string());
        ASSERT_TRUE(drawn.ok()) << drawn.error().message;
        ASSERT_TRUE(out.flush());
        EXPECT_EQ(printed, "Graph saved to graph.png\n");
        support::DecodedPng const png = support::read_png_file(dir / "graph.png");
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(support::format_problem(png, picture::canvas_width, whole.canvas->height()), "");
        ASSERT_EQ(support::first_difference(png, *whole.canvas), "");
    }
}

// A PNG holds at most 2^31 - 1 rows: a taller picture is refused before graph.png is touched.
TEST(DrawImage, APictureTallerThanAPngCanBeStopsBeforeTheFile) {
    support::TempDir dir;
    dir.write("graph.png", "old picture");
    std::string printed;
    common::Output out(printed);
    picture::TextLines const too_many{53687069, [](std::size_t, std::string&) { FAIL() << "no line is made"; }};
    common::Status const drawn = picture::draw_image({{1, {2}}}, {}, {}, too_many, out, (dir / "graph.png").string());
    ASSERT_FALSE(drawn.ok());
    EXPECT_NE(drawn.error().message.find("too tall"), std::string::npos) << drawn.error().message;
    EXPECT_EQ(dir.read("graph.png"), "old picture");
}

// One face of the two can draw every character but "7". Broken in the normal face, the loop list text
// fails on its third line, after " \u2022 Loop (1, 2, 3, "; broken in the bold face, node 7's label fails,
// the last mark of the chart, and the text region stays blank. Either way the file holds the picture as
// far as it got, as drawing it whole does: no mark may be left out for a later one that never comes.
TEST(DrawImage, AGlyphThatCannotBeDrawnEndsThePictureWhereItFails) {
    int const text_strip = picture::text_top_row + 2 * static_cast<int>(picture::strip_rows);
    struct Case { char const* name; picture::FontStyle broken; int first_row; int last_row; };
    Case const cases[] = {
        {"loop list text", picture::FontStyle::normal, text_strip, text_strip + static_cast<int>(picture::strip_rows) - 1},
        {"label", picture::FontStyle::bold, 0, picture::text_top_row - 1},
    };
    NodeTable const nodes{{1, {2}}, {2, {3}}, {3, {1, 7}}, {7, {1}}};
    Path const path{1, 2, 3, 7};
    LoopList const loops{{0, 2}, {0, 3}};  // 1 2 3 1, then 1 2 3 7 1
    picture::TextLines const text = loop_list_text(path, loops);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        support::ScopedEnvironment const fonts_of_the_test(support::fonts_with_broken_glyph(dir, c.broken, U'7'));

        picture::Fonts fonts;
        support::WholePicture const whole =
            support::draw_whole_picture(fonts, nodes, picture::place_nodes(nodes), path, loops, text);
        ASSERT_FALSE(whole.drawn.ok());
        std::string printed;
        common::Output out(printed);
        common::Status const drawn = picture::draw_image(nodes, path, loops, text, out, (dir / "graph.png").string());
        ASSERT_FALSE(drawn.ok());
        EXPECT_EQ(drawn.error().message, whole.drawn.error().message);
        EXPECT_NE(drawn.error().message.find("FT_Load_Glyph"), std::string::npos) << drawn.error().message;
        ASSERT_TRUE(out.flush());
        EXPECT_EQ(printed, "");

        support::DecodedPng const png = support::read_png_file(dir / "graph.png");
        ASSERT_TRUE(png.ok());
        ASSERT_EQ(support::first_difference(png, *whole.canvas), "");
        int const last_painted = painted_rows(*whole.canvas).second;
        EXPECT_GE(last_painted, c.first_row);
        EXPECT_LE(last_painted, c.last_row);
    }
}

// Where nothing shows, nothing fails: the normal face's "7" is broken, and the one 7 of the loop list
// text lies far past the right edge, so the picture is drawn and saved in full, as drawing it whole does.
// The lines are drawn the fast way, whose walk ends at the edge, since a broken outline leaves the
// advances and kernings of the line's characters whole.
TEST(DrawImage, AGlyphPastTheRightEdgeFailsNothing) {
    support::TempDir dir;
    support::ScopedEnvironment const fonts_of_the_test(
        support::fonts_with_broken_glyph(dir, picture::FontStyle::normal, U'7'));

    Path path;  // about 1,500 pixels of ids without a 7 before it
    for (Id id = 100000000000; id < 100000000009; ++id) path.push_back(id);
    path.push_back(7);
    NodeTable nodes;
    for (std::size_t i = 0; i < path.size(); ++i) nodes.push_back({path[i], {path[(i + 1) % path.size()]}});
    LoopList const loops{{0, path.size() - 1}};
    picture::TextLines const text = loop_list_text(path, loops);
    picture::Fonts fonts;
    support::WholePicture const whole = support::draw_whole_picture(fonts, nodes, picture::place_nodes(nodes), path, loops, text);
    ASSERT_TRUE(whole.drawn.ok()) << whole.drawn.error().message;

    std::string printed;
    common::Output out(printed);
    common::Status const drawn = picture::draw_image(nodes, path, loops, text, out, (dir / "graph.png").string());
    ASSERT_TRUE(drawn.ok()) << drawn.error().message;
    support::DecodedPng const png = support::read_png_file(dir / "graph.png");
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(support::first_difference(png, *whole.canvas), "");
}

// Whether any file descriptor of this process refers to path.
bool has_open(std::filesystem::path const& path) {
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored))
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) return true;
    return false;
}

// graph.png is a pipe whose reader goes away before the first attempt writes anything, so it fails;
// the reader comes back for the second attempt, which must then deliver the whole picture.
TEST(DrawImage, AFailedWriteIsTriedOnceMore) {
    NodeTable nodes;
    Path path;
    for (Id id = 1; id <= 20; ++id) {
        graph_data::Node node{id, {}};
        for (Id link = 1; link <= 20; ++link)
            if (link != id) node.links.push_back(link);
        nodes.push_back(node);
        path.push_back(id);
    }
    LoopList loops;
    std::string report;
    common::Output report_out(report);
    loop_check::test_loops(nodes, path, loops, report_out);
    ASSERT_EQ(loops.size(), 171u);
    picture::TextLines const text = loop_list_text(path, loops);

    support::TempDir dir;
    std::string printed;
    common::Output out(printed);
    ASSERT_TRUE(picture::draw_image(nodes, path, loops, text, out, (dir / "good.png").string()).ok());
    std::string const good = dir.read("good.png");

    std::filesystem::path const pipe = dir / "graph.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto const old_handler = std::signal(SIGPIPE, SIG_IGN);
    std::string second;
    bool second_attempt_seen = false;
    std::thread reader([&] {
        ::close(::open(pipe.c_str(), O_RDONLY));  // meets the first attempt, then leaves it alone
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool seen = false;  // the first attempt's descriptor, until it is closed
        while (std::chrono::steady_clock::now() < deadline) {
            bool const open_now = has_open(pipe);
            if (seen && !open_now) break;
            seen = seen || open_now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int const fd = ::open(pipe.c_str(), O_RDONLY);
        second_attempt_seen = fd >= 0;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) second.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    common::Status const drawn = picture::draw_image(nodes, path, loops, text, out, pipe.string());
    reader.join();
    std::signal(SIGPIPE, old_handler);

    ASSERT_FALSE(drawn.ok());
    EXPECT_NE(drawn.error().message.find(std::strerror(EPIPE)), std::string::npos) << drawn.error().message;
    EXPECT_TRUE(second_attempt_seen);
    EXPECT_TRUE(second == good) << "the second attempt wrote " << second.size() << " of " << good.size() << " bytes";
}

}  // namespace
