// The chart's items drawn in the painter's order: what each looks like and what covers what.

#include "picture/chart/chart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <variant>

#include "picture/chart/frame.h"
#include "picture/page.h"
#include "support/loops.h"

namespace {

using support::IdLoops;
using graph_data::NodeTable;
using picture::ChartPoint;
using picture::PositionMap;
using picture::Rgb;

// A real-sized canvas; labels are drawn too, so probes keep off the box right of and below
// anchor - (10, 10) and off the rows just above it.
class DrawChart : public testing::Test {
protected:
    std::unique_ptr<picture::Canvas> canvas = picture::Canvas::create(800, 940).value();
    picture::Fonts fonts;

    DrawChart() { canvas->fill(picture::background_colour); }

    // The pixel at a chart point's anchor moved by (d_column, d_row).
    Rgb at(ChartPoint chart_pt, int d_column = 0, int d_row = 0) const {
        picture::PixelPoint const anchor = picture::chart_to_pixel(chart_pt);
        return canvas->at(anchor.column + d_column, anchor.row + d_row);
    }
    // Disc pixels left of and above the anchor, where no label reaches.
    void expect_disc(ChartPoint chart_pt, Rgb want) const {
        EXPECT_EQ(at(chart_pt, -25, 0), want);
        EXPECT_EQ(at(chart_pt, 0, -25), want);
        EXPECT_EQ(at(chart_pt, -20, 20), want);
    }
    bool untouched() const {
        for (std::uint32_t row = 0; row < canvas->height(); ++row)
            for (std::uint32_t column = 0; column < canvas->width(); ++column)
                if (canvas->at(int(column), int(row)) != picture::background_colour) return false;
        return true;
    }
    // One layer of the chart alone, or all of it.
    graph_data::LoopList const no_loops;

    // Of the items of a chart without loops, those of one kind or another.
    template <class Keep>
    void draw_some(NodeTable const& nodes, PositionMap const& positions, Keep&& keep) {
        picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), {}, no_loops);
        EXPECT_TRUE(items.each(picture::Order::painter, [&](picture::ChartItem item, std::uint64_t) {
            return !keep(item) || picture::draw_item(*canvas, fonts, items, item).ok();
        }));
    }
    void draw_links(NodeTable const& nodes, PositionMap const& positions) {
        draw_some(nodes, positions, [](picture::ChartItem const& item) { return std::holds_alternative<picture::Link>(item); });
    }
    void draw_node_marks(NodeTable const& nodes, PositionMap const& positions) {
        draw_some(nodes, positions, [](picture::ChartItem const& item) { return !std::holds_alternative<picture::Link>(item); });
    }
    // The mark of a node alone, in the given colour: its disc, then its label.
    void draw_mark(graph_data::Id id, ChartPoint chart_pt, Rgb colour) {
        draw_some({{id, {}}}, {{id, chart_pt}}, [&](picture::ChartItem& item) {
            if (auto* const disc = std::get_if<picture::Disc>(&item)) disc->colour = colour;
            return true;
        });
    }
    void draw_all(NodeTable const& nodes, PositionMap const& positions, IdLoops const& loops) {
        support::PathLoops const made = support::path_loops(loops);
        picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), made.path, made.loops);
        picture::Cover const cover = picture::Cover::everything_shows();
        ASSERT_TRUE(picture::draw_chart(*canvas, fonts, items, cover).ok());
    }
};

// Chart points on one row: anchors (107, 400) and (691, 400), the link's middle at column 399.
constexpr ChartPoint left_pt{100, 400};
constexpr ChartPoint right_pt{700, 400};
constexpr ChartPoint middle_pt{400, 400};

TEST_F(DrawChart, LinkIsAFourPixelBandInTheMarkColour) {
    draw_links({{1, {2}}, {2, {}}}, {{1, left_pt}, {2, right_pt}});
    for (int d_row = -2; d_row <= 2; ++d_row) EXPECT_EQ(at(middle_pt, 0, d_row), picture::mark_colour) << d_row;
    EXPECT_EQ(at(middle_pt, 0, -3), picture::background_colour);
    EXPECT_EQ(at(middle_pt, 0, 3), picture::background_colour);
    EXPECT_EQ(at(left_pt), picture::mark_colour);
    EXPECT_EQ(at(left_pt, -1, 0), picture::background_colour);  // square end, no cap
}

TEST_F(DrawChart, LinksWithoutALineDrawNothing) {
    PositionMap const positions{{1, left_pt}, {2, right_pt}};
    struct Case { char const* name; NodeTable nodes; };
    Case const cases[] = {
        {"self link", {{1, {1}}}},
        {"link to an id without a record", {{1, {9}}}},
        {"record whose id has no point", {{9, {1, 2}}}},
        {"empty table", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        draw_links(c.nodes, positions);
        EXPECT_TRUE(untouched());
    }
    draw_links({{1, {2}}, {2, {1}}}, {});
    EXPECT_TRUE(untouched());
}

TEST_F(DrawChart, SkippedLinkLeavesTheOthers) {
    auto alone = picture::Canvas::create(800, 940).value();
    alone->fill(picture::background_colour);
    PositionMap const positions{{1, left_pt}, {2, right_pt}};
    draw_links({{1, {9, 1, 2, 7}}}, positions);
    std::swap(canvas, alone);
    draw_links({{1, {2}}}, positions);
    std::swap(canvas, alone);
    EXPECT_EQ(std::memcmp(canvas->data(), alone->data(), canvas->row_bytes() * canvas->height()), 0);
    EXPECT_FALSE(untouched());
}

TEST_F(DrawChart, NodeMarkIsADiscOfRadiusThirty) {
    draw_mark(5, middle_pt, {1, 2, 3});
    expect_disc(middle_pt, {1, 2, 3});
    EXPECT_EQ(at(middle_pt, 0, 30), (Rgb{1, 2, 3}));  // on the rim
    EXPECT_EQ(at(middle_pt, 0, 31), picture::background_colour);
    EXPECT_EQ(at(middle_pt, -30, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(at(middle_pt, -31, 0), picture::background_colour);
    EXPECT_EQ(at(middle_pt, 22, 22), picture::background_colour);  // outside the rim, diagonally
}

// The anchor is clamped to the plotting rectangle, so a disc far off the chart sits on its corner.
TEST_F(DrawChart, NodeMarkOffTheChartSitsOnTheBorder) {
    draw_mark(5, {1e9, -1e9}, {1, 2, 3});
    EXPECT_EQ(canvas->at(765, 790), (Rgb{1, 2, 3}));
    EXPECT_EQ(canvas->at(790, 765), (Rgb{1, 2, 3}));
    EXPECT_EQ(canvas->at(759, 790), picture::background_colour);
}

TEST_F(DrawChart, NodeMarksGoToRecordsWithAPoint) {
    NodeTable const nodes{{1, {}}, {9, {}}, {2, {}}, {1, {}}};
    draw_node_marks(nodes, {{1, left_pt}, {2, right_pt}});
    expect_disc(left_pt, picture::mark_colour);
    expect_disc(right_pt, picture::mark_colour);
    EXPECT_EQ(at(middle_pt), picture::background_colour);
}

// Loop 1, 2, 1 over a link 1 - 2: the five-pixel segment covers the four-pixel line.
TEST_F(DrawChart, LoopSegmentCoversTheLinkLine) {
    NodeTable const nodes{{1, {2}}, {2, {}}};
    draw_all(nodes, {{1, left_pt}, {2, right_pt}}, {{1, 2, 1}});
    Rgb const loop = picture::loop_colour(0, 1);
    EXPECT_EQ(at(middle_pt, 0, -3), picture::background_colour);
    for (int d_row = -2; d_row <= 3; ++d_row) EXPECT_EQ(at(middle_pt, 0, d_row), loop) << d_row;
    EXPECT_EQ(at(middle_pt, 0, 4), picture::background_colour);
    expect_disc(left_pt, loop);
    expect_disc(right_pt, loop);
}

// Square corners 1 (bottom left), 2, 3, 4 counter-clockwise; loops 1 2 3 1 and then 3 4 1 3 share
// the diagonal and the nodes 1 and 3. Node 5 is in no loop; its link to 4 runs under loop marks.
TEST_F(DrawChart, LaterLoopsCoverEarlierOnes) {
    ChartPoint const corner[] = {{}, {100, 100}, {700, 100}, {700, 700}, {100, 700}, {250, 400}};
    PositionMap positions;
    for (graph_data::Id id = 1; id <= 5; ++id) positions.insert_or_assign(id, corner[id]);
    NodeTable const nodes{{1, {2}}, {2, {3}}, {3, {1, 4}}, {4, {1}}, {5, {4}}};
    draw_all(nodes, positions, {{1, 2, 3, 1}, {3, 4, 1, 3}});

    Rgb const first{89, 79, 66};
    Rgb const second{217, 119, 87};
    Rgb const third{255, 159, 108};
    EXPECT_EQ(at({400, 100}), first);   // 1 - 2, segment 0 of the first loop
    EXPECT_EQ(at({700, 400}), second);  // 2 - 3, segment 1
    EXPECT_EQ(at({400, 700}), first);   // 3 - 4, segment 0 of the second loop
    EXPECT_EQ(at({100, 400}), second);  // 4 - 1, segment 1
    EXPECT_EQ(at({400, 400}), third);   // 1 - 3, segment 2 of both loops, the second on top
    EXPECT_EQ(at({175, 550}), picture::mark_colour);  // middle of the plain link 5 - 4

    expect_disc(corner[2], first);  // only in the first loop
    expect_disc(corner[1], second);
    expect_disc(corner[3], second);
    expect_disc(corner[4], second);
    expect_disc(corner[5], picture::mark_colour);
}

TEST_F(DrawChart, LoopSegmentsWithoutPointsAreSkipped) {
    PositionMap const positions{{1, left_pt}, {2, right_pt}};
    NodeTable const nodes{{1, {}}, {2, {}}};
    draw_all(nodes, positions, {{1, 9, 2, 1}, {7, 7}, {2, 2}});
    // Only the segment 2 - 1 is drawn: the third of its loop, in a palette of three loops.
    EXPECT_EQ(at(middle_pt), picture::loop_colour(2, 3));
    expect_disc(left_pt, picture::loop_colour(0, 3));
    expect_disc(right_pt, picture::loop_colour(2, 3));  // the loop 2, 2 has no line but marks its node
}

TEST_F(DrawChart, EmptyTableDrawsNothingEvenForLoops) {
    draw_all({}, {}, {{1, 2, 3, 1}});
    EXPECT_TRUE(untouched());
}

}  // namespace
