#pragma once
// The loop checks done the plain way: every candidate copied, every node found by a scan of the
// table, every reuse and link found by a scan of a list. Slow, and easy to check by eye; the fast
// version must print and find exactly the same.

#include <algorithm>
#include <string>
#include <vector>

#include "graph_data/graph_data.h"

namespace literal {

using graph_data::Id;

// Writes the failing check's message and returns false, or returns true having written nothing.
inline bool is_good_loop(graph_data::NodeTable const& nodes, std::vector<Id> const& candidate, std::string& out) {
    if (candidate.empty() || candidate.back() != candidate.front()) return false;
    std::vector<Id> visited;
    for (std::size_t i = 0; i + 1 < candidate.size(); ++i) {
        Id const from = candidate[i];
        Id const to = candidate[i + 1];
        std::optional<graph_data::NodeView> const node = graph_data::find_node(nodes, from);
        if (!node) {
            out += "There is no node with id that is found in path\n\n";
            return false;
        }
        if (std::find(visited.begin(), visited.end(), from) != visited.end()) {
            out += "Point was used more then 1 time\n\n";
            return false;
        }
        if (std::find(node->links.begin(), node->links.end(), to) == node->links.end()) {
            out += "path list is not a complete / viable line to make a cicle\n\n";
            return false;
        }
        visited.push_back(from);
    }
    return true;
}

// The good loops are collected whole, closing id included.
inline void test_loops(graph_data::NodeTable const& nodes, graph_data::Path const& path,
                       std::vector<std::vector<Id>>& loops, std::string& out) {
    std::size_t const n = path.size();
    if (n < 3) return;
    for (std::size_t s = 0; s + 2 < n; ++s) {
        for (std::size_t t = s + 2; t < n; ++t) {
            std::vector<Id> candidate(path.begin() + static_cast<std::ptrdiff_t>(s),
                                      path.begin() + static_cast<std::ptrdiff_t>(t) + 1);
            candidate.push_back(path[s]);
            out += "Testing ";
            out += "Path: ";
            for (Id id : candidate) out += std::to_string(id) + " ";
            out += "\n";
            if (is_good_loop(nodes, candidate, out)) {
                out += "Is A Good Loop \n\n";
                loops.push_back(candidate);
            }
        }
    }
}

}  // namespace literal
