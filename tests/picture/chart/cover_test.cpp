// The plan of what shows must draw exactly what drawing everything draws: held against the plain rule on
// random charts, pixel for pixel, and shown to leave out what later items cover.

#include "picture/chart/cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>
#include <memory>
#include <new>
#include <span>
#include <random>
#include <string>
#include <variant>

#include "picture/chart/chart.h"
#include "picture/chart/cover_plan.h"
#include "picture/chart/frame.h"
#include "picture/chart/label.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "support/random_picture.h"

namespace {

using graph_data::Id;
using graph_data::LoopList;
using graph_data::NodeTable;
using graph_data::Path;
using picture::Canvas;

// The chart's canvas, or one of another size, for a chart a plan was not made for.
std::unique_ptr<Canvas> chart_canvas(std::uint32_t width = picture::canvas_width, std::uint32_t height = picture::chart_rows,
                                     int first_row = 0) {
    std::unique_ptr<Canvas> chart = Canvas::create(width, height, first_row).value();
    chart->fill(picture::background_colour);
    return chart;
}

// The row and column of the first pixel where the two charts differ, or nothing.
std::string first_difference(Canvas const& a, Canvas const& b) {
    for (int row = a.first_row(); row < a.end_row(); ++row)
        if (std::memcmp(a.row_data(row), b.row_data(row), a.row_bytes()) != 0)
            for (int column = 0; column < static_cast<int>(a.width()); ++column)
                if (a.at(column, row) != b.at(column, row))
                    return "row " + std::to_string(row) + ", column " + std::to_string(column);
    return {};
}

class CoverTest : public testing::Test {
protected:
    // Draws the chart with a plan and with everything, and tells where they differ.
    std::string plan_against_everything(NodeTable const& nodes, picture::PositionMap const& positions, Path const& path,
                                        LoopList const& loops) {
        picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), path, loops);
        return plan_against_everything(items);
    }
    std::string plan_against_everything(picture::ChartItems const& items, std::uint32_t width = picture::canvas_width,
                                        std::uint32_t height = picture::chart_rows, int first_row = 0) {
        auto planned = chart_canvas(width, height, first_row);
        auto plain = chart_canvas(width, height, first_row);
        picture::Cover const plan = picture::Cover::plan(*planned, fonts, items);
        picture::Cover const everything = picture::Cover::everything_shows();
        EXPECT_TRUE(picture::draw_chart(*planned, fonts, items, plan).ok());
        EXPECT_TRUE(picture::draw_chart(*plain, fonts, items, everything).ok());
        return first_difference(*planned, *plain);
    }

    picture::Fonts fonts;
};

// What the plan said of each item: of a line or disc whether it shows, of a label what of it to draw.
struct Said {
    std::size_t lines_shown = 0;
    std::size_t discs_shown = 0;
    std::size_t labels_whole = 0;  // drawn whole, as the plain rule draws them
    std::size_t labels_within = 0;  // drawn within a box that leaves something out
    std::size_t labels_hidden = 0;
    std::size_t labels_as_runs = 0;
};
Said what_the_plan_says(picture::ChartItems const& items, picture::Cover const& cover) {
    Said said;
    items.each(picture::Order::painter, [&](picture::ChartItem const& item, std::uint64_t time) {
        if (auto const* const label = std::get_if<picture::Label>(&item)) {
            picture::LabelCover const shows = cover.label(*label, time);
            using Draw = picture::LabelCover::Draw;
            said.labels_whole += shows.draw == Draw::within && shows.within == picture::every_pixel;
            said.labels_within += shows.draw == Draw::within && shows.within != picture::every_pixel;
            said.labels_hidden += shows.draw == Draw::nothing;
            said.labels_as_runs += shows.draw == Draw::runs;
        } else {
            (std::holds_alternative<picture::Disc>(item) ? said.discs_shown : said.lines_shown) += cover.shows(time);
        }
        return true;
    });
    return said;
}

// The chart point that the chart frame maps to that pixel of the plotting rectangle.
picture::ChartPoint point_on(int column, int row) {
    constexpr double scale = 800.0 / (picture::plot_last - 1 - picture::plot_first);  // pixels 10..789 span 0..800
    return {(column - picture::plot_first + 0.5) * scale, (picture::plot_last - 1 - row + 0.5) * scale};
}

// Nodes on a grid of pixels step apart, in rows from the top, their ids counted from first_id: walked
// from the last drawn back, each disc reaches higher than every disc after it at its column, so each adds
// to the mask. The ids of the first `again` nodes are carried by a record before the grid too, so their
// labels are drawn twice, under the grid's discs.
struct Grid {
    NodeTable nodes;
    picture::PositionMap positions;
};
Grid grid(int columns, int rows, int step, int again, Id first_id) {
    Grid grid;
    constexpr int first = picture::plot_first + picture::disc_radius;
    for (int k = 0; k < again; ++k) grid.nodes.push_back({first_id + static_cast<Id>(k), {}});
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            Id const id = first_id + static_cast<Id>(row * columns + column);
            grid.nodes.push_back({id, {}});
            grid.positions.insert_or_assign(id, point_on(first + column * step, first + row * step));
        }
    return grid;
}

TEST_F(CoverTest, DrawsWhatEverythingDrawsOnRandomCharts) {
    std::mt19937_64 rng(20261217);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        support::RandomPicture const p = support::random_picture(rng, round % 2 == 0);
        ASSERT_EQ(plan_against_everything(p.nodes, p.positions, p.path, p.loops), "");
    }
}

// A ring of many records, several to a pixel of the circle, some ids twice; a path round part of the ring
// and loops over it, so that labels are drawn again and again and lines and discs land on one another.
struct DenseRing {
    NodeTable nodes;
    Path path;
    LoopList loops;
};
DenseRing dense_ring(std::mt19937_64& rng) {
    auto pick = [&rng](std::size_t low, std::size_t high) { return std::uniform_int_distribution<std::size_t>(low, high)(rng); };
    DenseRing ring;
    std::size_t const records = pick(500, 6000);
    for (std::size_t k = 0; k < records; ++k) {
        Id const id = pick(0, 40) == 0 ? pick(1, records) : k + 1;  // now and then an id again
        ring.nodes.push_back({id, {k % records + 2, pick(1, records)}});
    }
    for (std::size_t k = 0, at = pick(1, records); k < 40; ++k, at += pick(1, records / 8)) ring.path.push_back(at % records + 1);
    for (std::size_t k = pick(0, 60); k > 0; --k) {
        std::size_t const start = pick(0, ring.path.size() - 1);
        ring.loops.push_back({start, std::min(ring.path.size() - 1, start + pick(2, 12))});
    }
    return ring;
}

TEST_F(CoverTest, DrawsWhatEverythingDrawsOnDenseRingsWithLoops) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DenseRing const ring = dense_ring(rng);
        ASSERT_EQ(plan_against_everything(ring.nodes, picture::place_nodes(ring.nodes), ring.path, ring.loops), "");
    }
}

// The complete graph's loops: every label drawn hundreds of times over the same disc.
TEST_F(CoverTest, DrawsWhatEverythingDrawsUnderManyLoops) {
    NodeTable nodes;
    Path path;
    for (Id id = 1; id <= 30; ++id) {
        graph_data::Node node{id * 1000003, {}};
        for (Id link = 1; link <= 30; ++link)
            if (link != id) node.links.push_back(link * 1000003);
        nodes.push_back(node);
        path.push_back(id * 1000003);
    }
    LoopList loops;
    for (std::size_t start = 0; start < path.size(); ++start)
        for (std::size_t end = start + 2; end < path.size(); ++end) loops.push_back({start, end});
    ASSERT_EQ(plan_against_everything(nodes, picture::place_nodes(nodes), path, loops), "");
}

// What the plan is for: of a ring of ten records to a pixel, every disc but the last on each pixel is
// covered, and most links, so they are left out; so are the labels that later discs hide, and of the
// others, what those discs cover.
TEST_F(CoverTest, LeavesOutWhatLaterItemsCover) {
    NodeTable nodes;
    for (Id id = 1; id <= 20000; ++id) nodes.push_back({id, {id % 20000 + 1}});
    LoopList const no_loops;
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::place_nodes(nodes), {}, no_loops);
    auto const chart = chart_canvas();
    picture::Cover const cover = picture::Cover::plan(*chart, fonts, items);
    Said const said = what_the_plan_says(items, cover);
    EXPECT_LT(said.discs_shown, 20000u / 5);
    EXPECT_LT(said.lines_shown, 20000u / 5);
    EXPECT_EQ(said.labels_whole + said.labels_as_runs, 0u);  // each is drawn once, and within what shows
    EXPECT_GT(said.labels_hidden, 20000u / 20);
    // The pixels of the labels drawn, against all that drawing them whole would reach.
    std::int64_t reached = 0, drawn = 0;
    items.each(picture::Order::painter, [&](picture::ChartItem const& item, std::uint64_t time) {
        auto const* const label = std::get_if<picture::Label>(&item);
        if (!label) return true;
        picture::PixelBox const reach = picture::NodeLabel(items.id(label->node), label->node_pixel).reach(*chart, fonts).value();
        picture::LabelCover const shows = cover.label(*label, time);
        picture::PixelBox const within = shows.draw == picture::LabelCover::Draw::nothing ? picture::PixelBox{} : reach.cut_to(shows.within);
        reached += reach.width() * reach.height();
        drawn += within.empty() ? 0 : within.width() * within.height();
        return true;
    });
    EXPECT_LT(drawn, reached * 2 / 3);  // about half, where a ring of one record a pixel would draw all
}

// A plan rests on a chart that holds every pixel its items reach: on any other canvas none is made, and
// the chart is drawn by the plain rule.
TEST_F(CoverTest, IsNotMadeForACanvasThatDoesNotHoldEveryNode) {
    DenseRing ring;
    for (Id id = 1; id <= 3000; ++id) ring.nodes.push_back({id, {id % 3000 + 1}});
    ring.path = {10, 11, 12, 13, 14};
    ring.loops = {{0, 3}, {1, 4}};
    picture::ChartItems const items(graph_data::NodeTable(ring.nodes), picture::place_nodes(ring.nodes), ring.path, ring.loops);
    struct Case { char const* name; std::uint32_t width, height; int first_row; bool fits; };
    Case const cases[] = {
        {"the chart's own", picture::canvas_width, picture::chart_rows, 0, true},
        {"narrower than the plotting rectangle", 400, picture::chart_rows, 0, false},
        {"shorter", picture::canvas_width, 300, 0, false},
        {"its rows from the middle of the chart", picture::canvas_width, picture::chart_rows, 400, false},
        {"taller than 16 bits of rows", picture::canvas_width, 40000, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const chart = chart_canvas(c.width, c.height, c.first_row);
        EXPECT_EQ(picture::CoverPlan::fits(*chart, items), c.fits);
        Said const said = what_the_plan_says(items, picture::Cover::plan(*chart, fonts, items));
        EXPECT_EQ(said.labels_whole == 3000 + 4 + 4, !c.fits);  // a label per record, and per loop's record
        EXPECT_EQ(plan_against_everything(items, c.width, c.height, c.first_row), "");
    }
}

// Past the 65,534 items that 16 bits tell apart in the raster of last covers, the labels drawn again are
// kept as runs that show from the start, under a grid where every one of 70,000 discs shows.
TEST_F(CoverTest, DrawsWhatEverythingDrawsPastTheItemsSixteenBitsTellApart) {
    Grid const g = grid(350, 200, 1, 40, 100000);  // labels of six digits
    LoopList const no_loops;
    picture::ChartItems const items(graph_data::NodeTable(g.nodes), picture::PositionMap(g.positions), {}, no_loops);
    Said const said = what_the_plan_says(items, picture::Cover::plan(*chart_canvas(), fonts, items));
    EXPECT_GT(said.discs_shown, 65534u);
    EXPECT_GT(said.labels_as_runs, 0u);
    ASSERT_EQ(plan_against_everything(items), "");
}

// Past the cap on the runs kept, the labels drawn again that do not fit are drawn whole: labels of twenty
// digits, each of hundreds of runs, all on one pixel and each drawn twice, so that most of each shows.
TEST_F(CoverTest, DrawsWhatEverythingDrawsPastTheRunsItKeeps) {
    NodeTable nodes;
    picture::PositionMap positions;
    for (int drawing = 0; drawing < 2; ++drawing)
        for (Id k = 0; k < 300; ++k) nodes.push_back({10'000'000'000'000'000'000u + k, {}});
    for (Id k = 0; k < 300; ++k) positions.insert_or_assign(10'000'000'000'000'000'000u + k, {100, 400});
    LoopList const no_loops;
    picture::ChartItems const items(std::move(nodes), std::move(positions), {}, no_loops);
    Said const said = what_the_plan_says(items, picture::Cover::plan(*chart_canvas(), fonts, items));
    EXPECT_GT(said.labels_as_runs, 0u);
    EXPECT_GT(said.labels_whole, 0u);
    ASSERT_EQ(plan_against_everything(items), "");
}

// The memory plans work in grows to what the largest asks; where that cannot be had, it holds nothing, and
// the next, smaller request is served whole.
TEST(PlanMemory, HoldsNothingAfterAFailedRequestAndServesTheNext) {
    picture::PlanMemory memory;
    EXPECT_EQ(memory.last_covers(1000).size(), 1000u);
    EXPECT_THROW((void)memory.last_covers(std::size_t{1} << 42), std::bad_alloc);  // 8 TiB
    std::span<std::uint16_t> const next = memory.last_covers(500);
    ASSERT_EQ(next.size(), 500u);
    std::fill(next.begin(), next.end(), std::uint16_t{7});  // the sanitizers watch that all of it is there
    EXPECT_EQ(next[499], 7);
}

// What the plan says of an item, to hold one asking against another.
struct Answer {
    bool shows = false;
    picture::LabelCover::Draw draw = picture::LabelCover::Draw::nothing;
    picture::PixelBox within;
    picture::GlyphRun const* runs = nullptr;
    std::size_t run_count = 0;
    bool operator==(Answer const&) const = default;
};

// Its answers are data: asked again, backwards, or in any order, a plan says what it said the first time.
TEST_F(CoverTest, AnswersTheSameHoweverOftenAndInWhateverOrderItIsAsked) {
    std::mt19937_64 rng(20261216);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DenseRing const ring = dense_ring(rng);
        picture::PositionMap const positions = picture::place_nodes(ring.nodes);
        picture::ChartItems const items(graph_data::NodeTable(ring.nodes), picture::PositionMap(positions), ring.path, ring.loops);
        auto chart = chart_canvas();
        picture::Cover const cover = picture::Cover::plan(*chart, fonts, items);
        std::vector<std::pair<picture::ChartItem, std::uint64_t>> asked;
        items.each(picture::Order::painter, [&](picture::ChartItem const& item, std::uint64_t time) {
            asked.emplace_back(item, time);
            return true;
        });
        auto const answer = [&](std::size_t k) {
            auto const& [item, time] = asked[k];
            auto const* const label = std::get_if<picture::Label>(&item);
            if (!label) return Answer{cover.shows(time)};
            picture::LabelCover const shows = cover.label(*label, time);
            return Answer{false, shows.draw, shows.within, shows.runs.data(), shows.runs.size()};
        };
        std::vector<Answer> first;
        for (std::size_t k = 0; k < asked.size(); ++k) first.push_back(answer(k));
        // Some say something other than "everything", or the test would show nothing.
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](Answer const& a) { return a.draw == picture::LabelCover::Draw::runs; }));
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](Answer const& a) { return a.draw == picture::LabelCover::Draw::nothing; }));
        std::vector<std::size_t> order(asked.size());
        std::iota(order.begin(), order.end(), 0);
        for (int asking = 0; asking < 3; ++asking) {
            if (asking == 0) std::reverse(order.begin(), order.end());
            if (asking > 0) std::shuffle(order.begin(), order.end(), rng);
            for (std::size_t const k : order) ASSERT_EQ(answer(k), first[k]) << "item " << k << ", asking " << asking;
        }
    }
}

}  // namespace
