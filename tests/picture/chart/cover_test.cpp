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
#include <random>
#include <string>
#include <variant>

#include "picture/chart/chart.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "support/random_picture.h"

namespace {

using graph_data::Id;
using graph_data::LoopList;
using graph_data::NodeTable;
using graph_data::Path;
using picture::Canvas;

std::unique_ptr<Canvas> chart_canvas() {
    std::unique_ptr<Canvas> chart = Canvas::create(picture::canvas_width, picture::chart_rows).value();
    chart->fill(picture::background_colour);
    return chart;
}

// The row and column of the first pixel where the two charts differ, or nothing.
std::string first_difference(Canvas const& a, Canvas const& b) {
    for (int row = 0; row < static_cast<int>(a.height()); ++row)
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
        auto planned = chart_canvas();
        auto plain = chart_canvas();
        picture::Cover const plan = picture::Cover::plan(*planned, fonts, items);
        picture::Cover const everything = picture::Cover::everything_shows();
        EXPECT_TRUE(picture::draw_chart(*planned, fonts, items, plan).ok());
        EXPECT_TRUE(picture::draw_chart(*plain, fonts, items, everything).ok());
        return first_difference(*planned, *plain);
    }

    picture::Fonts fonts;
};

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
// covered, and most links, so they are left out; so are labels that later discs hide.
TEST_F(CoverTest, LeavesOutWhatLaterItemsCover) {
    NodeTable nodes;
    for (Id id = 1; id <= 20000; ++id) nodes.push_back({id, {id % 20000 + 1}});
    picture::PositionMap const positions = picture::place_nodes(nodes);
    LoopList const no_loops;
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), {}, no_loops);
    auto chart = chart_canvas();
    picture::Cover const cover = picture::Cover::plan(*chart, fonts, items);
    std::size_t counts[std::variant_size_v<picture::ChartItem>] = {}, shown[std::variant_size_v<picture::ChartItem>] = {};
    items.each(picture::Order::painter, [&](picture::ChartItem const& item, std::uint64_t time) {
        auto const* const label = std::get_if<picture::Label>(&item);
        bool const shows = label ? cover.label(*label, time).draw != picture::LabelCover::Draw::nothing : cover.shows(time);
        ++counts[item.index()];
        shown[item.index()] += shows;
        return true;
    });
    auto const count = [&]<class Kind>(Kind) { return counts[picture::ChartItem(Kind{}).index()]; };
    auto const share = [&]<class Kind>(Kind) {
        std::size_t const k = picture::ChartItem(Kind{}).index();
        return static_cast<double>(shown[k]) / static_cast<double>(counts[k]);
    };
    EXPECT_EQ(count(picture::Disc{}), 20000u);
    EXPECT_LT(share(picture::Disc{}), 0.2);
    EXPECT_LT(share(picture::Link{}), 0.2);
    EXPECT_LT(share(picture::Label{}), 1.0);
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
