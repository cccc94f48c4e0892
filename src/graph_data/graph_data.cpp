#include "graph_data/graph_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "common/result.h"
#include "common/utf8.h"

namespace graph_data {
namespace {

constexpr std::string_view unreadable_text = "not ok";

// Which number field of a line failed, for the diagnostic.
enum class FieldKind { node_id, link_id, path_id };

char const* field_kind_name(FieldKind kind) {
    switch (kind) {
        case FieldKind::node_id: return "node id";
        case FieldKind::link_id: return "link id";
        case FieldKind::path_id: return "path id";
    }
    return "field";
}

char const* fault_name(IdFault fault) {
    switch (fault) {
        case IdFault::empty_field: return "empty field";
        case IdFault::invalid_character: return "invalid character";
        case IdFault::too_large: return "too large (above 18446744073709551615)";
        case IdFault::none: break;
    }
    return "no fault";
}

// The field as the user wrote it, with invisible and non-ASCII bytes made visible.
std::string quoted(std::string_view field) {
    std::string text = "\"";
    for (unsigned char c : field) {
        switch (c) {
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    text += hex;
                } else {
                    text += static_cast<char>(c);
                }
        }
    }
    return text + "\"";
}

class LineParser {
public:
    Id field(std::string_view text, FieldKind kind, std::size_t position) const {
        ParsedId const parsed = parse_id(text);
        if (parsed.fault == IdFault::none) return parsed.value;
        throw common::Stop("malformed number in Data.txt, line " + std::to_string(m_line_number) + ", " +
                           field_kind_name(kind) + " " + std::to_string(position) + " " + quoted(text) + ": " +
                           fault_name(parsed.fault));
    }

    // Converts every comma-separated field, left to right, and hands each to take.
    template <class Take>
    void fields(std::string_view text, FieldKind kind, Take&& take) const {
        std::size_t position = 1;
        for (;;) {
            std::size_t const comma = text.find(',');
            take(field(text.substr(0, comma), kind, position++));
            if (comma == std::string_view::npos) return;
            text.remove_prefix(comma + 1);
        }
    }

    std::size_t m_line_number = 0;
};

}  // namespace

ParsedId parse_id(std::string_view field) {
    if (field.empty()) return {0, IdFault::empty_field};
    // A lone sign has no digits, but the sign itself is what is wrong with it.
    if (field == "+" || field == "-") return {0, IdFault::invalid_character};
    if (field.front() == '+') field.remove_prefix(1);
    Id value = 0;
    for (char const c : field) {
        if (c < '0' || c > '9') return {0, IdFault::invalid_character};
        Id const digit = static_cast<Id>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return {0, IdFault::too_large};
        value = value * 10 + digit;
    }
    return {value, IdFault::none};
}

// Room for the records and links of the node lines, found in one quick pass, so that the table is
// neither copied as it grows nor given room that no record fills: a path line's commas, and what
// follows a second colon, make no links.
TableRoom room_for_table(std::string_view text) {
    TableRoom room;
    unsigned colons = 0;  // on the line so far, counted up to two
    for (char const c : text) {
        if (c == '\n') {
            colons = 0;
        } else if (c == ':' && colons < 2) {
            if (colons++ == 0) {
                ++room.records;
                ++room.links;  // a node line has one more link than commas
            }
        } else if (c == ',' && colons == 1) {
            ++room.links;
        }
    }
    return room;
}

GraphData parse_data(std::string_view text) {
    GraphData data;
    TableRoom const room = room_for_table(text);
    data.nodes.reserve(room.records, room.links);
    LineParser parser;
    for (;;) {
        ++parser.m_line_number;
        std::size_t const feed = text.find('\n');
        std::string_view const line = text.substr(0, feed);
        if (std::size_t const colon = line.find(':'); colon != std::string_view::npos) {
            data.nodes.add_record(parser.field(line.substr(0, colon), FieldKind::node_id, 1));
            std::string_view links = line.substr(colon + 1);
            parser.fields(links.substr(0, links.find(':')), FieldKind::link_id, [&](Id link) { data.nodes.add_link(link); });
        } else if (line.find(',') != std::string_view::npos) {
            Path path;
            parser.fields(line, FieldKind::path_id, [&](Id id) { path.push_back(id); });
            data.path = std::move(path);
        }
        if (feed == std::string_view::npos) return data;
        text.remove_prefix(feed + 1);
    }
}

namespace {

common::UniqueFd open_for_reading(char const* file_name) {
#ifdef _WIN32
    return common::UniqueFd(::open(file_name, O_RDONLY | O_BINARY));  // CR LF reaches the parser as written
#else
    return common::UniqueFd(::open(file_name, O_RDONLY | O_CLOEXEC));
#endif
}

// What a regular file held when opened; 0 for any other kind, which is read to its end regardless.
std::size_t regular_size(common::UniqueFd const& file) {
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::size_t>(info.st_size);
}

}  // namespace

DataText::DataText(char const* file_name) {
    common::UniqueFd file = open_for_reading(file_name);
    std::size_t const size = regular_size(file);
    read(std::move(file), size);
}

DataText::DataText(common::UniqueFd file, std::size_t size_when_opened) { read(std::move(file), size_when_opened); }

void DataText::read(common::UniqueFd file, std::size_t size) {
    if (!file) return;
    if (size > 0) m_block = common::allocate_pages(size, common::Fill::none);
    if (size > 0 && !m_block) throw std::bad_alloc();
    // The block takes as much as the file held when opened; what comes past that, or all of a file
    // that is not a regular one, goes to a string, with the block's bytes put before it there.
    char* const block = reinterpret_cast<char*>(m_block.get());
    std::size_t got = 0;
    for (;;) {
        char chunk[1 << 16];
        bool const into_block = got < size;
        ssize_t const n = into_block ? ::read(file.get(), block + got, size - got) : ::read(file.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            m_block.reset();  // not ok: an unreadable file is an empty run, and what it gave is of no use
            m_read = {};
            return;
        }
        if (into_block) got += static_cast<std::size_t>(n);
        else m_read.append(chunk, static_cast<std::size_t>(n));
    }
    file.reset();
    if (!m_read.empty()) {
        m_read.insert(0, block, got);
        m_block.reset();  // its bytes now stand at the front of the string
    }
    m_block_bytes = m_block ? got : 0;
    m_ok = common::is_valid_utf8(bytes());
}

std::string_view DataText::bytes() const {
    if (m_block) return {reinterpret_cast<char const*>(m_block.get()), m_block_bytes};
    return m_read;
}

std::string_view DataText::text() const { return m_ok ? bytes() : unreadable_text; }

GraphData read_data() {
    return parse_data(DataText("./Data.txt").text());
}

GraphData read_data(std::string_view file_bytes) {
    return parse_data(common::is_valid_utf8(file_bytes) ? file_bytes : unreadable_text);
}

NodeTable::NodeTable(std::initializer_list<Node> nodes) {
    for (Node const& node : nodes) push_back(node);
}

void NodeTable::push_back(Node const& node) {
    add_record(node.id);
    for (Id const link : node.links) add_link(link);
}

void NodeTable::reserve(std::size_t records, std::size_t links) {
    m_ids.reserve(records);
    m_link_ends.reserve(records);
    m_links.reserve(links);
}

std::optional<NodeView> find_node(NodeTable const& nodes, Id id) {
    for (NodeView const node : nodes)
        if (node.id == id) return node;
    return std::nullopt;
}

}  // namespace graph_data
