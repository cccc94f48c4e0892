#include "graph_data/id_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using graph_data::Id;
using graph_data::IdIndex;

TEST(IdIndex, NumbersIdsInTheOrderTheyFirstCame) {
    IdIndex ids;
    EXPECT_EQ(ids.find(0), std::nullopt);
    EXPECT_EQ(ids.add(7), (std::pair<std::uint32_t, bool>{0, true}));
    EXPECT_EQ(ids.add(0), (std::pair<std::uint32_t, bool>{1, true}));
    EXPECT_EQ(ids.add(UINT64_MAX), (std::pair<std::uint32_t, bool>{2, true}));
    EXPECT_EQ(ids.add(7), (std::pair<std::uint32_t, bool>{0, false}));
    EXPECT_EQ(ids.find(UINT64_MAX), 2u);
    EXPECT_EQ(ids.find(0), 1u);
    EXPECT_EQ(ids.find(8), std::nullopt);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.id(0), 7u);
}

// Through many growths, ids in runs, ids that differ only in high bits, and random ones, each added twice:
// every id keeps its number, and no other id is found.
TEST(IdIndex, KeepsEveryNumberAsItGrows) {
    IdIndex ids(3);
    std::unordered_map<Id, std::uint32_t> want;
    std::mt19937_64 random(5);
    auto const add = [&](Id id) {
        auto const [number, fresh] = ids.add(id);
        auto const [known, added] = want.try_emplace(id, number);
        EXPECT_EQ(fresh, added) << id;
        EXPECT_EQ(number, known->second) << id;
    };
    for (Id id = 1; id <= 20000; ++id) add(id);
    for (Id high = 1; high < 4096; ++high) add(high << 52);
    for (int k = 0; k < 20000; ++k) add(random());
    for (auto const& [id, number] : want) {
        add(id);
        EXPECT_EQ(ids.find(id), number);
        EXPECT_EQ(ids.id(number), id);
    }
    EXPECT_EQ(ids.size(), want.size());
    for (int k = 0; k < 1000; ++k) {
        Id const other = random();
        if (!want.contains(other)) {
            EXPECT_EQ(ids.find(other), std::nullopt);
        }
    }
}

// Ids that fill most of a range are indexed by the id itself; one outside the range, added late, turns
// the table into a hash table that still knows every id by its number.
TEST(IdIndex, KnowsEveryIdOfAKnownRangeAndOneAddedOutsideIt) {
    struct Case { char const* name; graph_data::IdRange range; std::vector<Id> ids; };
    Case const cases[] = {
        {"in order", {100, 199}, {100, 101, 150, 199}},
        {"backwards and again", {0, 9}, {9, 3, 0, 3, 9}},
        {"one outside, late", {1, 1000}, {5, 1000, 1, 1001, 7, 0, UINT64_MAX}},
        {"a range too wide for its ids", {0, UINT64_MAX}, {0, UINT64_MAX, 42}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        IdIndex ids(c.ids.size(), c.range);
        std::unordered_map<Id, std::uint32_t> want;
        for (Id const id : c.ids) {
            auto const [number, fresh] = ids.add(id);
            auto const [known, added] = want.try_emplace(id, number);
            EXPECT_EQ(fresh, added) << id;
            EXPECT_EQ(number, known->second) << id;
        }
        for (auto const& [id, number] : want) EXPECT_EQ(ids.find(id), number) << id;
        for (Id const other : {Id{2}, Id{99}, Id{200}, Id{UINT64_MAX - 1}})
            if (!want.contains(other)) {
                EXPECT_EQ(ids.find(other), std::nullopt) << other;
            }
    }
}

// What a reader takes over leaves an index that is empty as a new one is: it finds nothing, hashed or
// direct, and numbers ids anew.
TEST(IdIndex, ReleasedIsEmptyAndStillAnIndex) {
    IdIndex hashed;
    IdIndex direct(3, {10, 12});
    for (IdIndex* const ids : {&hashed, &direct}) {
        for (Id const id : {10, 11, 12}) ids->add(id);
        graph_data::IdIndex& index = *ids;
        common::PageVector<Id> const released = std::move(index).release_ids();
        EXPECT_EQ(released, (common::PageVector<Id>{10, 11, 12}));
        EXPECT_EQ(index.size(), 0u);
        for (Id const id : {Id{10}, Id{11}, Id{0}, UINT64_MAX}) EXPECT_EQ(index.find(id), std::nullopt) << id;
        EXPECT_EQ(index.add(11), (std::pair<std::uint32_t, bool>{0, true}));
        EXPECT_EQ(index.find(11), 0u);
        EXPECT_EQ(index.find(10), std::nullopt);
    }
}

}  // namespace
