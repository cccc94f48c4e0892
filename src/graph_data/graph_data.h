#pragma once
// The values the phases of a run hand to one another, and the reader of the data file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace graph_data {

using Id = std::uint64_t;

struct Node {
    Id id = 0;
    std::vector<Id> links;  // in file order; may repeat, name the node itself or name no node
    bool operator==(Node const&) const = default;
};

using NodeTable = std::vector<Node>;  // data file order; ids may repeat
using Path = std::vector<Id>;

// A good loop, held as the stretch path[start..end] it was found in; the loop is those ids closed by
// path[start] once more. However long the loop, it costs 16 bytes, and nothing of it is copied.
struct LoopSpan {
    std::size_t start = 0;
    std::size_t end = 0;  // start <= end < path length
    bool operator==(LoopSpan const&) const = default;
};
using LoopList = std::vector<LoopSpan>;  // in the order the loops were found

// The ids of a loop without its closing one, which repeats the first.
inline std::span<Id const> open_ids(Path const& path, LoopSpan loop) {
    return std::span<Id const>(path).subspan(loop.start, loop.end - loop.start + 1);
}

struct GraphData {
    NodeTable nodes;
    Path path;
    bool operator==(GraphData const&) const = default;
};

enum class IdFault { none, empty_field, invalid_character, too_large };

struct ParsedId {
    Id value = 0;
    IdFault fault = IdFault::none;
    bool operator==(ParsedId const&) const = default;
};

// One number field: an optional single '+', then ASCII digits, value within 64 bits.
ParsedId parse_id(std::string_view field);

// The node table and the last path of a data file's text. Throws common::Stop, naming the line,
// the field and the fault, at the first malformed number in file order.
GraphData parse_data(std::string_view text);

// The whole file, or "not ok" when it cannot be read or is not valid UTF-8: an unreadable file is
// an empty run, not an error.
std::string load_data_text(char const* file_name);

// "./Data.txt", read and parsed.
GraphData read_data();

// The first record with this id, or nothing.
Node const* find_node(NodeTable const& nodes, Id id);

}  // namespace graph_data
