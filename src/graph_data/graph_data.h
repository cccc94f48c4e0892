#pragma once
// The values the phases of a run hand to one another, and the reader of the data file.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/pages.h"
#include "common/unique_fd.h"

namespace graph_data {

using Id = std::uint64_t;

// A node record as the data file writes it.
struct Node {
    Id id = 0;
    std::vector<Id> links;  // in file order; may repeat, name the node itself or name no node
    bool operator==(Node const&) const = default;
};

// A node record as the table keeps it: its id, and its links, which the table holds.
struct NodeView {
    Id id = 0;
    std::span<Id const> links;
};

// The node records in data file order; ids may repeat. The links of all records lie in one array: a
// million records take three allocations, not a million.
class NodeTable {
public:
    class Iterator;

    NodeTable() = default;
    NodeTable(std::initializer_list<Node> nodes);

    void push_back(Node const& node);
    // A record added as the reader meets it: its id, then its links one by one.
    void add_record(Id id) {
        common::append(m_ids, id);
        common::append(m_link_ends, static_cast<std::uint32_t>(m_links.size()));
    }
    void add_link(Id link) {
        // Four bytes a record for where its links end: four billion links would take 32 GB before that.
        if (m_links.size() == UINT32_MAX) throw std::bad_alloc();
        common::append(m_links, link);
        ++m_link_ends.back();
    }
    void reserve(std::size_t records, std::size_t links);

    std::size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    NodeView operator[](std::size_t record) const {
        std::size_t const first = record == 0 ? 0 : m_link_ends[record - 1];
        return {m_ids[record], std::span<Id const>(m_links).subspan(first, m_link_ends[record] - first)};
    }
    Iterator begin() const;
    Iterator end() const;
    bool operator==(NodeTable const&) const = default;

    // What the table is made of, handed to a reader that takes it over, so that it can free each part
    // as soon as it is done with it.
    struct Columns {
        common::PageVector<Id> ids;                   // by record
        common::PageVector<std::uint32_t> link_ends;  // by record: where its links end in links
        common::PageVector<Id> links;
    };
    Columns release() && { return {std::move(m_ids), std::move(m_link_ends), std::move(m_links)}; }

private:
    common::PageVector<Id> m_ids;
    common::PageVector<std::uint32_t> m_link_ends;  // by record: where its links end in m_links
    common::PageVector<Id> m_links;
};

class NodeTable::Iterator {
public:
    Iterator(NodeTable const& table, std::size_t record) : m_table(&table), m_record(record) {}
    NodeView operator*() const { return (*m_table)[m_record]; }
    Iterator& operator++() {
        ++m_record;
        return *this;
    }
    bool operator==(Iterator const&) const = default;

private:
    NodeTable const* m_table;
    std::size_t m_record;
};

inline NodeTable::Iterator NodeTable::begin() const { return {*this, 0}; }
inline NodeTable::Iterator NodeTable::end() const { return {*this, size()}; }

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

// How many records and links the node lines of a data file's text hold, at most: exactly as many where
// every number of them is well formed.
struct TableRoom {
    std::size_t records = 0;
    std::size_t links = 0;
    bool operator==(TableRoom const&) const = default;
};
TableRoom room_for_table(std::string_view text);

// The node table and the last path of a data file's text. Throws common::Stop, naming the line,
// the field and the fault, at the first malformed number in file order.
GraphData parse_data(std::string_view text);

// The text of a data file: the whole file, or "not ok" when it cannot be read or is not valid UTF-8, for
// an unreadable file is an empty run, not an error. A regular file is read into a block of its size laid
// on huge pages, where a file of megabytes costs a few page faults, not thousands (bench/README.md).
class DataText {
public:
    explicit DataText(char const* file_name);
    // The bytes of a file open for reading, which it takes over: size_when_opened is what the file held
    // then (0 for one that is not a regular file). Bytes past it, which a file that grows while read has,
    // are read too; a file cut short is read to where it ends.
    DataText(common::UniqueFd file, std::size_t size_when_opened);

    std::string_view text() const;

private:
    void read(common::UniqueFd file, std::size_t size);
    std::string_view bytes() const;  // read so far

    common::PageBuffer m_block;  // a regular file's bytes, where it held no more than when opened
    std::size_t m_block_bytes = 0;
    std::string m_read;  // all of them otherwise: where more came, or the file is not a regular one
    bool m_ok = false;   // read to its end, and valid UTF-8
};

// "./Data.txt", read and parsed.
GraphData read_data();
// The same of a file that holds these bytes: bytes that are not UTF-8 are an empty run.
GraphData read_data(std::string_view file_bytes);

// The first record with this id, or nothing. A plain scan: the reference that the loop checks' indexed
// look-ups are tested against.
std::optional<NodeView> find_node(NodeTable const& nodes, Id id);

}  // namespace graph_data
