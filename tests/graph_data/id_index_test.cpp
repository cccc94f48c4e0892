#include "graph_data/id_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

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

}  // namespace
