#pragma once
// The picture of a run: the graph, its loops and the loop list, saved as graph.png.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"

namespace picture {

// The lines of the loop list text, each made only when the picture reaches it, so that the text is
// never held whole: make(k, line) puts line k (of count), without its line feed, in line. The lines are
// drawn the faster for knowing the characters they are made of (alphabet); a line may hold others.
struct TextLines {
    std::size_t count = 0;
    std::function<void(std::size_t k, std::string& line)> make;
    std::string_view alphabet;
};

// Takes the node table over and draws it, the loops (stretches of path) and the text lines into
// file_name, printing "Graph saved to graph.png" once the file is complete. The picture goes to the
// file a row at a time, so its height costs no memory. On failure the picture as drawn so far still
// reaches the file, background below it, unless the failure came before anything was drawn; the first
// failure is returned.
common::Status draw_image(graph_data::NodeTable nodes, graph_data::Path const& path,
                          graph_data::LoopList const& loops, TextLines const& text, common::Output& out,
                          std::string const& file_name = "graph.png");

}  // namespace picture
