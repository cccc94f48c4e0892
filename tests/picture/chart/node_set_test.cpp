// A set of node numbers: membership, and where a member stands among them, held against a plain list.

#include "picture/chart/node_set.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(NodeSet, RanksItsMembersAsAPlainListDoes) {
    std::mt19937 random(20261216);
    for (std::uint32_t const nodes : {1u, 63u, 64u, 65u, 1000u}) {
        // Chances in 64 that a node is a member: 0 leaves the set empty and 64 takes every node,
        // since the remainder is at most 63.
        for (unsigned density : {0u, 1u, 8u, 60u, 64u}) {
            SCOPED_TRACE(testing::Message() << nodes << " nodes, density " << density);
            std::vector<std::uint32_t> members;
            for (std::uint32_t node = 0; node < nodes; ++node)
                if (random() % 64 < density) members.push_back(node);
            picture::NodeSet const set(nodes, members);
            // Members are in ascending order, so the count of those already passed is both the
            // index of the next one expected and its rank: with members 2 and 5, node 5 has rank
            // 1.
            std::uint32_t before = 0;
            for (std::uint32_t node = 0; node < nodes; ++node) {
                bool const member = before < members.size() && members[before] == node;
                ASSERT_EQ(set.contains(node), member) << node;
                if (member) {
                    ASSERT_EQ(set.rank(node), before) << node;
                    ++before;
                }
            }
        }
    }
}

}  // namespace
