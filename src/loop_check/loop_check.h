#pragma once
// Which stretches of the path close into good loops of the graph, and the report of every candidate.

#include <string>
#include <string_view>

#include "common/output.h"
#include "graph_data/graph_data.h"

namespace loop_check {

class PathFacts;  // path_facts.h

enum class Verdict { good_loop, no_node, point_reused, no_link };

// The console text of a verdict, its two line feeds included.
std::string_view verdict_text(Verdict verdict);

// Tests every stretch path[s..t] (t - s >= 2) closed by path[s], in order of s then t; prints each
// candidate's header line and verdict, and appends the good ones to loops as their spans {s, t}.
void test_loops(graph_data::NodeTable const& nodes, graph_data::Path const& path, graph_data::LoopList& loops,
                common::Output& out);
// The same on the path of facts, what the checks know of it, worked out by a caller who keeps them.
void test_loops(PathFacts const& facts, graph_data::LoopList& loops, common::Output& out);

// The loop list text is "List of loops:" and one line per loop, each line ending in a line feed. It is
// never held whole: the console gets it a line at a time, and the picture formats each line as it
// draws it.
std::size_t loop_list_line_count(graph_data::LoopList const& loops);

// Line k of the loop list text, without its line feed, in place of what line held.
void loop_list_line(graph_data::Path const& path, graph_data::LoopList const& loops, std::size_t k,
                    std::string& line);

// Every line of the loop list text, each with its line feed.
void write_loop_list(graph_data::Path const& path, graph_data::LoopList const& loops, common::Output& out);

// The whole loop list text at once: the reference that the text made a line at a time is tested against.
std::string format_loop_list(graph_data::Path const& path, graph_data::LoopList const& loops);

}  // namespace loop_check
