// The chart's items: the painter's order, written once, and walked either way with the same times.

#include "picture/chart/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "picture/chart/frame.h"
#include "picture/chart/style.h"
#include "support/loops.h"
#include "support/random_picture.h"

namespace {

using picture::ChartItem;
using picture::Order;

using TimedItems = std::vector<std::pair<ChartItem, std::uint64_t>>;

TimedItems walk(picture::ChartItems const& items, Order order) {
    TimedItems met;
    EXPECT_TRUE(items.each(order, [&](ChartItem const& item, std::uint64_t time) {
        met.emplace_back(item, time);
        return true;
    }));
    return met;
}

// The plan of what shows walks backwards what drawing walks forwards: the two must meet the same items
// at the same times, or the plan would answer for the wrong item.
TEST(ChartItems, WalkedBackwardsAreThePaintersOrderReversedWithTheSameTimes) {
    std::mt19937_64 rng(20261216);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        support::RandomPicture const p = support::random_picture(rng, round % 2 == 0);
        picture::ChartItems const items(graph_data::NodeTable(p.nodes), picture::PositionMap(p.positions), p.path, p.loops);
        TimedItems const forwards = walk(items, Order::painter);
        TimedItems backwards = walk(items, Order::reverse);
        ASSERT_EQ(forwards.size(), items.count());
        for (std::uint64_t time = 0; time < forwards.size(); ++time) ASSERT_EQ(forwards[time].second, time);
        std::reverse(backwards.begin(), backwards.end());
        ASSERT_EQ(forwards, backwards);
    }
}

TEST(ChartItems, StopWhereTheVisitSaysSo) {
    graph_data::NodeTable const nodes{{1, {2}}, {2, {1}}};
    picture::PositionMap const positions = picture::place_nodes(nodes);
    graph_data::LoopList const no_loops;
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), {}, no_loops);
    for (Order const order : {Order::painter, Order::reverse}) {
        int visited = 0;
        EXPECT_FALSE(items.each(order, [&](ChartItem const&, std::uint64_t) { return ++visited < 3; }));
        EXPECT_EQ(visited, 3);
    }
}

// Links in table and list order, but those that draw nothing; every record's mark, disc then label; then
// each loop's segments, the last one closing it, and the marks of the records of its ids in table order.
TEST(ChartItems, LayLinksMarksAndLoopsInThePaintersOrder) {
    // 4 has no record, so its link and its loop segments have no line; 2 links to itself.
    graph_data::NodeTable const nodes{{1, {2, 4}}, {2, {2, 3}}, {3, {1}}};
    picture::PositionMap const positions = picture::place_nodes(nodes);
    support::PathLoops const made = support::path_loops({{3, 1, 2, 3}, {2, 4, 3, 2}});
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), made.path, made.loops);
    auto const at = [&](graph_data::Id id) { return *positions.find(id); };
    auto const node = [&](graph_data::Id id) { return *positions.number_of(id); };
    auto const link = [&](graph_data::Id from, graph_data::Id to) { return ChartItem{picture::Link{at(from), at(to)}}; };
    auto const mark = [&](graph_data::Id id, picture::Rgb colour) {
        return std::vector<ChartItem>{picture::Disc{at(id), colour}, picture::Label{at(id), node(id)}};
    };
    auto const segment = [&](graph_data::Id from, graph_data::Id to, std::uint64_t j, std::optional<std::size_t> path_index) {
        return ChartItem{picture::Segment{at(from), at(to), picture::loop_colour(j, 2), path_index}};
    };
    std::vector<ChartItem> want{link(1, 2), link(2, 3), link(3, 1)};
    for (graph_data::Id const id : {1, 2, 3}) {
        std::vector<ChartItem> const marked = mark(id, picture::mark_colour);
        want.insert(want.end(), marked.begin(), marked.end());
    }
    // The first loop, 3 1 2 3, at path indexes 0 to 2.
    want.insert(want.end(), {segment(3, 1, 0, 0), segment(1, 2, 1, 1), segment(2, 3, 2, std::nullopt)});
    for (graph_data::Id const id : {1, 2, 3}) {
        std::vector<ChartItem> const marked = mark(id, picture::loop_colour(0, 2));
        want.insert(want.end(), marked.begin(), marked.end());
    }
    // The second, 2 4 3 2, at path indexes 3 to 5: only its segment from 3 back to 2 has both points.
    want.push_back(segment(3, 2, 2, std::nullopt));
    for (graph_data::Id const id : {2, 3}) {
        std::vector<ChartItem> const marked = mark(id, picture::loop_colour(1, 2));
        want.insert(want.end(), marked.begin(), marked.end());
    }
    std::vector<ChartItem> got;
    for (auto const& [item, time] : walk(items, Order::painter)) got.push_back(item);
    EXPECT_EQ(got, want);
}

// A label may be drawn again only over a node that more than one record carries, or that a loop holds.
TEST(ChartItems, KnowWhichNodesMayBeMarkedAgain) {
    graph_data::NodeTable const nodes{{1, {2}}, {2, {3}}, {3, {1}}, {2, {1}}, {5, {1}}};
    picture::PositionMap const positions = picture::place_nodes(nodes);
    support::PathLoops const made = support::path_loops({{3, 5, 3}});
    graph_data::LoopList const no_loops;
    picture::ChartItems const looped(graph_data::NodeTable(nodes), picture::PositionMap(positions), made.path, made.loops);
    picture::ChartItems const plain(graph_data::NodeTable(nodes), picture::PositionMap(positions), made.path, no_loops);
    auto const again = [&](picture::ChartItems const& items, graph_data::Id id) {
        return items.marked_again(*positions.number_of(id));
    };
    EXPECT_FALSE(again(looped, 1));
    EXPECT_TRUE(again(looped, 2));
    EXPECT_TRUE(again(looped, 3));
    EXPECT_TRUE(again(looped, 5));
    EXPECT_TRUE(again(plain, 2));
    EXPECT_FALSE(again(plain, 3));
    EXPECT_FALSE(again(plain, 5));
}

}  // namespace
