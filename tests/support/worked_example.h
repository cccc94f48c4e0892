#pragma once
// The data file that the README and examples/Data.txt show, and the lines that close every run that
// saves its picture: shared by the tests that run the real program.

namespace support {

inline constexpr char worked_example[] = "1:2\n2:3\n3:1,4\n4:2\n1,2,3,4,2\n";

inline constexpr char closing_lines[] = "Graph saved to graph.png\nJob done...\n";

}  // namespace support
