// The real program's graph.png, decoded: its size, its chunks, and the colours where the graph, the loops
// and the loop list must show.

#include <gtest/gtest.h>

#include "support/png_read.h"
#include "support/run_app.h"
#include "support/worked_example.h"

namespace {

using picture::Rgb;
using support::DecodedPng;

constexpr Rgb background_colour{38, 38, 36};
constexpr Rgb mark{72, 72, 68};
constexpr Rgb text{250, 249, 245};
constexpr Rgb palette_0{89, 79, 66};
constexpr Rgb palette_1{217, 119, 87};
constexpr Rgb palette_2{255, 159, 108};

// Canvas pixels of the node points used below: three records on the circle, at 0, 120 and 240 degrees.
constexpr picture::PixelPoint node_a{691, 400};
constexpr picture::PixelPoint node_b{253, 147};
constexpr picture::PixelPoint node_c{253, 653};

DecodedPng run_and_decode(std::string const& data, std::string& console) {
    support::TempDir dir;
    dir.write("Data.txt", data);
    auto const result = support::run_app(dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    console = result.out;
    return support::read_png_file(dir / "graph.png");
}

Rgb at(DecodedPng const& png, picture::PixelPoint p) {
    return png.at(static_cast<std::uint32_t>(p.column), static_cast<std::uint32_t>(p.row));
}

picture::PixelPoint midpoint(picture::PixelPoint p, picture::PixelPoint q) {
    return {(p.column + q.column) / 2, (p.row + q.row) / 2};
}

// Up and to the left of a node's point: inside its disc, clear of its label, which starts 10 pixels up
// and to the left and runs right and down from there.
picture::PixelPoint in_disc(picture::PixelPoint p) { return {p.column - 18, p.row - 18}; }

bool has_pixel(DecodedPng const& png, std::uint32_t first_row, std::uint32_t last_row, Rgb colour) {
    for (std::uint32_t row = first_row; row <= last_row; ++row)
        for (std::uint32_t column = 0; column < png.width; ++column)
            if (png.at(column, row) == colour) return true;
    return false;
}

bool all_background(DecodedPng const& png, std::uint32_t first_row, std::uint32_t last_row) {
    for (std::uint32_t row = first_row; row <= last_row; ++row)
        for (std::uint32_t column = 0; column < png.width; ++column)
            if (png.at(column, row) != background_colour) return false;
    return true;
}

TEST(Picture, FileFormatAndHeightFollowTheLoops) {
    struct Case { char const* data; std::uint32_t height; };
    Case const cases[] = {
        {"1:2\n2:3\n3:1\n", 940},
        {"1:2\n2:3\n3:1\n1,2,3\n", 980},
        {"1:2\n2:3\n3:1\n1,2,3,1\n", 1020},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.data);
        std::string console;
        DecodedPng const png = run_and_decode(c.data, console);
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(support::format_problem(png, 800, c.height), "");
        // Margins and the corners of both regions stay background.
        for (picture::PixelPoint const p : {picture::PixelPoint{0, 0}, {799, 0}, {5, 400}, {795, 400},
                                            {400, 5}, {400, 795}, {0, static_cast<int>(c.height) - 1},
                                            {799, static_cast<int>(c.height) - 1}})
            EXPECT_EQ(at(png, p), background_colour) << p.column << ", " << p.row;
    }
}

// A checker of its own kind, besides the decoder: pngcheck reads every chunk of the picture.
TEST(Picture, PngcheckPassesTheWorkedExample) {
    support::TempDir dir;
    dir.write("Data.txt", support::worked_example);
    ASSERT_EQ(support::run_app(dir.path()).exit_status, 0);
    EXPECT_EQ(support::pngcheck_problem(dir / "graph.png"), "");
}

TEST(Picture, DrawsLinksAndDiscsInTheMarkColourWithoutLoops) {
    std::string console;
    DecodedPng const png = run_and_decode("1:2\n2:3\n3:1\n", console);
    ASSERT_TRUE(png.ok());
    for (auto const& [from, to] : {std::pair{node_a, node_b}, {node_b, node_c}, {node_c, node_a}})
        EXPECT_EQ(at(png, midpoint(from, to)), mark);
    for (auto const node : {node_a, node_b, node_c}) EXPECT_EQ(at(png, in_disc(node)), mark);
    EXPECT_EQ(at(png, {400, 400}), background_colour);
}

TEST(Picture, OneLoopIsDrawnInThePaletteStart) {
    std::string console;
    DecodedPng const png = run_and_decode("1:2\n2:3\n3:1\n4:1\n1,2,3\n", console);
    ASSERT_TRUE(png.ok());
    // Four records now: the fourth sits at 270 degrees, in no loop, and keeps the mark colour.
    picture::PixelPoint const a{691, 400}, b{399, 108}, c{107, 400}, d{399, 692};
    for (auto const& [from, to] : {std::pair{a, b}, {b, c}, {c, a}}) EXPECT_EQ(at(png, midpoint(from, to)), palette_0);
    EXPECT_EQ(at(png, midpoint(d, a)), mark);
    for (auto const node : {a, b, c}) EXPECT_EQ(at(png, in_disc(node)), palette_0);
    EXPECT_EQ(at(png, in_disc(d)), mark);
}

TEST(Picture, LaterLoopsAndLaterSegmentsAreLighter) {
    // Loops 1 2 3 1 and then 2 3 1 2: the second is drawn last, so its segment colours (by position in the
    // loop) and its disc colour (by position in the list) are what shows.
    std::string console;
    DecodedPng const png = run_and_decode("1:2\n2:3\n3:1\n1,2,3,1\n", console);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(at(png, midpoint(node_b, node_c)), palette_0);  // 2 to 3, the second loop's first segment
    EXPECT_EQ(at(png, midpoint(node_c, node_a)), palette_1);  // 3 to 1
    EXPECT_EQ(at(png, midpoint(node_a, node_b)), palette_2);  // 1 to 2
    for (auto const node : {node_a, node_b, node_c}) EXPECT_EQ(at(png, in_disc(node)), palette_1);
}

TEST(Picture, LoopListLinesSitBelowTheChart) {
    std::string console;
    DecodedPng const png = run_and_decode("1:2\n2:3\n3:1\n1,2,3,1\n", console);
    ASSERT_TRUE(png.ok());
    EXPECT_TRUE(all_background(png, 800, 824));
    for (std::uint32_t line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        std::uint32_t const top = 830 + 40 * line;
        EXPECT_TRUE(has_pixel(png, top, top + 24, text));
    }
    EXPECT_TRUE(all_background(png, 830 + 40 * 2 + 31, png.height - 1));
    // Node labels are text too: the digit of each node lies right of and below its label corner.
    EXPECT_TRUE(has_pixel(png, node_a.row - 10, node_a.row + 20, text));
}

}  // namespace
