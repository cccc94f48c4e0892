#pragma once
// Arbitrary small graphs and paths for the tests that hold the loop checks against the plain ones.

#include <cstdint>
#include <random>

#include "graph_data/graph_data.h"

namespace literal {

struct RandomGraph {
    graph_data::NodeTable nodes;
    graph_data::Path path;
};

// Small id ranges so that repeats, self links, missing records and shared links are common; the path
// is longer, up to max_length ids, where max_length says so.
inline RandomGraph random_graph(std::mt19937_64& rng, int max_length = 12) {
    graph_data::Id const extremes[] = {0, UINT64_MAX, UINT64_MAX - 1};
    std::uniform_int_distribution<int> id_pick(0, 7);
    auto const random_id = [&]() -> graph_data::Id {
        int const pick = id_pick(rng);
        return pick < 3 ? extremes[pick] : static_cast<graph_data::Id>(pick);
    };
    RandomGraph c;
    std::uniform_int_distribution<int> count(0, 9);
    int const records = count(rng);
    for (int i = 0; i < records; ++i) {
        graph_data::Node node{random_id(), {}};
        int const links = 1 + count(rng) % 5;
        for (int j = 0; j < links; ++j) node.links.push_back(random_id());
        c.nodes.push_back(node);
    }
    int const length = max_length <= 12 ? count(rng) + count(rng) % 4
                                         : std::uniform_int_distribution<int>(0, max_length)(rng);
    for (int i = 0; i < length; ++i) c.path.push_back(random_id());
    return c;
}

}  // namespace literal
