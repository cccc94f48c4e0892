#pragma once
// Arbitrary pictures for the tests that hold one way of drawing against another.

#include <random>
#include <string>
#include <vector>

#include "graph_data/graph_data.h"
#include "loop_check/loop_check.h"
#include "picture/chart/layout.h"
#include "picture/loop_list.h"

namespace support {

// Arbitrary pictures: small id pools so that links, loops and repeats meet, the largest ids for the
// widest labels, points anywhere (also far off the chart, so their marks sit on its bottom edge), zero,
// one, two or many loops, and now and then text lines of any bytes instead of the loop list.
struct RandomPicture {
    graph_data::NodeTable nodes;
    picture::PositionMap positions;
    graph_data::Path path;
    graph_data::LoopList loops;
    std::vector<std::string> raw_lines;  // used instead of the loop list lines when not empty

    picture::TextLines text() const {
        if (!raw_lines.empty())
            return {raw_lines.size(), [this](std::size_t k, std::string& line) { line = raw_lines[k]; }};
        return {loop_check::loop_list_line_count(loops),
                [this](std::size_t k, std::string& line) { loop_check::loop_list_line(path, loops, k, line); }};
    }
};

// placed: the nodes where the layout puts them; otherwise anywhere.
RandomPicture random_picture(std::mt19937_64& rng, bool placed);

}  // namespace support
