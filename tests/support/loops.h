#pragma once
// Loops written out as ids, as the console shows them, and the spans of a path that the program keeps.

#include <cassert>
#include <span>
#include <vector>

#include "graph_data/graph_data.h"

namespace support {

using IdLoops = std::vector<std::vector<graph_data::Id>>;  // each loop closed by its first id

struct PathLoops {
    graph_data::Path path;
    graph_data::LoopList loops;
};

// The loops laid end to end, each without its closing id, into one path, so that each is a stretch of it.
inline PathLoops path_loops(IdLoops const& loops) {
    PathLoops made;
    for (std::vector<graph_data::Id> const& loop : loops) {
        assert(loop.size() >= 2 && loop.front() == loop.back());
        std::size_t const start = made.path.size();
        made.path.insert(made.path.end(), loop.begin(), loop.end() - 1);
        made.loops.push_back({start, made.path.size() - 1});
    }
    return made;
}

// The loops of a path written out, each closed by its first id.
inline IdLoops loop_ids(graph_data::Path const& path, graph_data::LoopList const& loops) {
    IdLoops written;
    for (graph_data::LoopSpan const loop : loops) {
        std::span<graph_data::Id const> const ids = graph_data::open_ids(path, loop);
        written.emplace_back(ids.begin(), ids.end()).push_back(ids.front());
    }
    return written;
}

}  // namespace support
