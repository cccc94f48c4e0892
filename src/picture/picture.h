#pragma once
// The picture of a run: the graph, its loops and the loop list, saved as graph.png.

#include <string>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"

namespace picture {

// Takes the node table, the loop list and the loop list text over and draws them into file_name,
// printing "Graph saved to graph.png" once the file is complete. On failure the picture drawn so far
// still reaches the file (unless no canvas could be made) and the first failure is returned.
// An empty file_name keeps the canvas in memory only.
common::Status draw_image(graph_data::NodeTable nodes, graph_data::LoopList loops, std::string loop_list_text,
                          common::Output& out, std::string const& file_name = "graph.png");

}  // namespace picture
