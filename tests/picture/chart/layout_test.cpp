/*
 * Checks how a table of records becomes points on a circle of radius 300 about chart point (400,
 * 400), and then pixels. Expected pixels are either written out or found by passing circle_point
 * through chart_to_pixel. A record's index and the number of records decide its point; ids serve
 * only to look the result up.
 */
#include "picture/chart/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "picture/chart/frame.h"

namespace {

using graph_data::NodeTable;
using picture::ChartPoint;
using picture::PixelPoint;

// Keeps the order given and any repeated id, since a record's index decides its point.
NodeTable nodes_with_ids(std::initializer_list<graph_data::Id> ids) {
    NodeTable nodes;
    for (graph_data::Id id : ids) nodes.push_back({id, {}});
    return nodes;
}

TEST(PlaceNodes, GivesAnEmptyTableAnEmptyMap) {
    picture::PositionMap const positions = picture::place_nodes({});
    EXPECT_EQ(positions.size(), 0u);
    EXPECT_EQ(positions.find(0), std::nullopt);
}

// Record k of n lands on the circle at angle 2pi k / n, counter-clockwise from (700, 400).
TEST(PlaceNodes, PutsRecordKOfNAtAngleTwoPiKOverN) {
    struct Case { std::size_t n; std::size_t k; ChartPoint chart; PixelPoint pixel; };
    // Chart y grows upwards and pixel rows downwards: for n=4, k=1 the angle is pi/2, so the point
    // is (400, 700) and its row is 108, near the top.
    Case const cases[] = {
        {1, 0, {700, 400}, {691, 400}}, {2, 0, {700, 400}, {691, 400}}, {2, 1, {100, 400}, {107, 400}},
        {4, 0, {700, 400}, {691, 400}}, {4, 1, {400, 700}, {399, 108}}, {4, 2, {100, 400}, {107, 400}},
        {4, 3, {400, 100}, {399, 692}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " k=" << c.k);
        ChartPoint const point = picture::circle_point(c.k, c.n);
        EXPECT_NEAR(point.x, c.chart.x, 1e-9);
        EXPECT_NEAR(point.y, c.chart.y, 1e-9);
        NodeTable nodes;
        // Ids start at 100, so a lookup by record index instead of id would find nothing.
        for (graph_data::Id id = 0; id < c.n; ++id) nodes.push_back({id + 100, {}});
        picture::PositionMap const positions = picture::place_nodes(nodes);
        ASSERT_EQ(positions.size(), c.n);
        std::optional<PixelPoint> const pixel = positions.find(c.k + 100);
        ASSERT_TRUE(pixel);
        EXPECT_EQ(*pixel, c.pixel);
    }
}

TEST(PlaceNodes, SingleNodeSitsExactlyRightOfCentre) {
    picture::PositionMap const positions = picture::place_nodes(nodes_with_ids({42}));
    ASSERT_EQ(positions.size(), 1u);
    ASSERT_TRUE(positions.find(42));
    // Angle 0 has cosine 1 and sine 0 exactly, so no tolerance is needed.
    EXPECT_EQ(picture::circle_point(0, 1), (ChartPoint{700.0, 400.0}));
    EXPECT_EQ(*positions.find(42), picture::chart_to_pixel({700.0, 400.0}));
}

// The spacing divides the circle by the number of records, and the last record of an id wins.
TEST(PlaceNodes, RepeatedIdTakesItsLastSlot) {
    // Three records make three slots though only two ids remain: id 1 takes slot 2 rather than
    // slot 0, and id 2 keeps slot 1.
    picture::PositionMap const positions = picture::place_nodes(nodes_with_ids({1, 2, 1}));
    ASSERT_EQ(positions.size(), 2u);
    ChartPoint const one = picture::circle_point(2, 3);
    ChartPoint const two = picture::circle_point(1, 3);
    EXPECT_NEAR(one.x, 250.0, 1e-9);  // angle 4pi/3
    EXPECT_NEAR(one.y, 400.0 - 150.0 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(two.x, 250.0, 1e-9);  // angle 2pi/3
    EXPECT_NEAR(two.y, 400.0 + 150.0 * std::sqrt(3.0), 1e-9);
    EXPECT_EQ(*positions.find(1), picture::chart_to_pixel(one));
    EXPECT_EQ(*positions.find(2), picture::chart_to_pixel(two));
}

// Both tables have five records, so equal indexes must give equal pixels, even for id 0, the
// largest 64-bit id and ids out of order.
TEST(PlaceNodes, IdsPlayNoPartInThePlacement) {
    picture::PositionMap const small = picture::place_nodes(nodes_with_ids({1, 2, 3, 4, 5}));
    picture::PositionMap const large = picture::place_nodes(nodes_with_ids({18446744073709551615u, 0, 7, 3, 9}));
    EXPECT_EQ(*small.find(1), *large.find(18446744073709551615u));
    EXPECT_EQ(*small.find(2), *large.find(0));
    EXPECT_EQ(*small.find(3), *large.find(7));
    EXPECT_EQ(*small.find(4), *large.find(3));
    EXPECT_EQ(*small.find(5), *large.find(9));
}

TEST(PlaceNodes, IdOnlyInLinksHasNoPoint) {
    picture::PositionMap const positions = picture::place_nodes({{1, {2}}});
    EXPECT_TRUE(positions.find(1));
    EXPECT_EQ(positions.find(2), std::nullopt);
}

}  // namespace
