#pragma once
// The worked example that the README shows: examples/Data.txt and what a run on it prints,
// examples/expected-output.txt. The build embeds both files, so the tests here and the test of the
// installed package check the same bytes. Also the lines that close every run that saves its picture.

#include "support/worked_example_files.h"

namespace support {

inline constexpr char closing_lines[] = "Graph saved to graph.png\nJob done...\n";

}  // namespace support
