// Arbitrary bytes as the data file's text: the reader either returns a node table and a path or
// stops with a message, and never reads out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "graph_data/graph_data.h"
#include "common/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    (void)common::is_valid_utf8(text);
    try {
        graph_data::GraphData const parsed = graph_data::parse_data(text);
        for (graph_data::NodeView const node : parsed.nodes)
            if (node.links.empty()) __builtin_trap();  // a node line always carries at least one link
    } catch (common::Stop const&) {
    }
    return 0;
}
