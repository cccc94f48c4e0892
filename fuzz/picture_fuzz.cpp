// Small arbitrary graphs drawn whole, in memory: whatever the ids, links, repeats and loops, drawing
// succeeds on a system with fonts, prints nothing without a file name and touches no pixel outside
// the canvas (the sanitizers watch that).
//
// Input layout, read front to back; a byte that runs out reads as 0:
//   byte 0       node records, 0 to 40 (mod 41)
//   per record   an id byte, a link count byte (1 to 4), then that many link id bytes
//   next byte    loops, 0 to 8 (mod 9); bit 7 set: the rest of the input is the loop list text itself
//   per loop     a length byte (3 to 6 ids before the closing one), then that many id bytes
// An id byte names a small id, so that links and loops meet; the top few name the largest ids.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "loop_check/loop_check.h"
#include "picture/picture.h"

namespace {

class ByteReader {
public:
    ByteReader(std::uint8_t const* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t next() { return m_used < m_size ? m_data[m_used++] : 0; }
    std::string_view rest() const {
        return {reinterpret_cast<char const*>(m_data) + m_used, m_size - m_used};
    }

private:
    std::uint8_t const* m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};

graph_data::Id read_id(ByteReader& bytes) {
    constexpr std::uint8_t first_large = 250;  // 250..255 are the six largest ids, 20 digits each
    std::uint8_t const b = bytes.next();
    if (b < first_large) return b % 50;
    return std::numeric_limits<graph_data::Id>::max() - (255 - b);
}

graph_data::NodeTable read_nodes(ByteReader& bytes) {
    constexpr unsigned max_records = 40;
    constexpr unsigned max_links = 4;
    graph_data::NodeTable nodes(bytes.next() % (max_records + 1));
    for (graph_data::Node& node : nodes) {
        node.id = read_id(bytes);
        node.links.resize(1 + bytes.next() % max_links);
        for (graph_data::Id& link : node.links) link = read_id(bytes);
    }
    return nodes;
}

graph_data::LoopList read_loops(ByteReader& bytes, unsigned count) {
    constexpr unsigned min_open_ids = 3;
    constexpr unsigned max_open_ids = 6;
    graph_data::LoopList loops(count);
    for (graph_data::Loop& loop : loops) {
        loop.resize(min_open_ids + bytes.next() % (max_open_ids - min_open_ids + 1));
        for (graph_data::Id& id : loop) id = read_id(bytes);
        loop.push_back(loop.front());
    }
    return loops;
}

// Raw text may hold any bytes, but every line makes the canvas 40 rows taller: keep it short.
std::string capped_text(std::string_view text) {
    constexpr std::size_t max_line_feeds = 12;
    std::size_t line_feeds = 0;
    std::size_t end = 0;
    while (end < text.size() && line_feeds < max_line_feeds)
        if (text[end++] == '\n') ++line_feeds;
    return std::string{text.substr(0, end)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    constexpr unsigned max_loops = 8;
    constexpr std::uint8_t raw_text_flag = 0x80;
    ByteReader bytes(data, size);
    graph_data::NodeTable nodes = read_nodes(bytes);
    std::uint8_t const loop_byte = bytes.next();
    graph_data::LoopList loops = read_loops(bytes, (loop_byte & ~raw_text_flag) % (max_loops + 1));
    std::string text = (loop_byte & raw_text_flag) ? capped_text(bytes.rest()) : loop_check::format_loop_list(loops);

    std::string printed;
    common::Output out(printed, 64);
    common::Status const drawn = picture::draw_image(std::move(nodes), std::move(loops), std::move(text), out, "");
    if (!drawn.ok()) __builtin_trap();  // fonts are installed and every size is fixed: nothing may fail
    if (!out.flush() || !printed.empty()) __builtin_trap();  // an in-memory picture is never announced
    return 0;
}
