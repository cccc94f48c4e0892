#pragma once
// The values the phases of a run hand to one another, and the reader of the data file.

#include <cstdint>
#include <optional>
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
using Loop = std::vector<Id>;         // ends on its first id
using LoopList = std::vector<Loop>;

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
