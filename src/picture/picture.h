#pragma once
// The picture of a run: the graph, its loops and the loop list, saved as graph.png.

#include <string>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "picture/loop_list.h"

namespace picture {

// Takes the node table over and draws it, the loops (stretches of path) and the text lines into
// file_name, printing "Graph saved to graph.png" once the file is complete. The picture goes to the
// file a row at a time, so its height costs no memory. On failure the picture as drawn so far still
// reaches the file, background below it, unless the failure came before anything was drawn; the first
// failure is returned.
common::Status draw_image(graph_data::NodeTable nodes, graph_data::Path const& path,
                          graph_data::LoopList const& loops, TextLines const& text, common::Output& out,
                          std::string const& file_name = "graph.png");

}  // namespace picture
