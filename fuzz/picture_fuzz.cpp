// Small arbitrary graphs drawn as the program draws them, the rows streamed but not encoded: whatever
// the ids, links, repeats, loops and text, drawing succeeds on a system with fonts, the chart drawn with
// a plan of what shows is the chart drawn whole, pixel for pixel, every row of the picture comes out, and
// no pixel outside the chart rows or the text strip is touched (the sanitizers watch that). The fonts,
// their glyph caches, the canvases and the memory a plan works in are made once per process, as one run
// makes them once: each input then costs only its own drawing.
//
// Input layout, read front to back; a byte that runs out reads as 0:
//   byte 0       node records, 0 to 40 (mod 41)
//   per record   an id byte, a link count byte (1 to 4), then that many link id bytes
//   next byte    loops, 0 to 8 (mod 9); bit 7 set: the rest of the input is the text itself, a line per line feed
//   per loop     a length byte (3 to 6 ids before the closing one), then that many id bytes; the loops
//                follow one another along the path
// An id byte names a small id, so that links and loops meet; the top few name the largest ids.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph_data/graph_data.h"
#include "loop_check/loop_check.h"
#include "picture/chart/chart.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture/rows.h"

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
    graph_data::NodeTable nodes;
    for (unsigned records = bytes.next() % (max_records + 1); records > 0; --records) {
        nodes.add_record(read_id(bytes));
        for (unsigned links = 1 + bytes.next() % max_links; links > 0; --links) nodes.add_link(read_id(bytes));
    }
    return nodes;
}

// Each loop is a stretch of the path that the loops laid end to end make.
void read_loops(ByteReader& bytes, unsigned count, graph_data::Path& path, graph_data::LoopList& loops) {
    constexpr unsigned min_open_ids = 3;
    constexpr unsigned max_open_ids = 6;
    for (unsigned loop = 0; loop < count; ++loop) {
        std::size_t const start = path.size();
        for (unsigned ids = min_open_ids + bytes.next() % (max_open_ids - min_open_ids + 1); ids > 0; --ids)
            path.push_back(read_id(bytes));
        loops.push_back({start, path.size() - 1});
    }
}

// Raw text may hold any bytes; every line makes the picture 40 rows taller, so keep it to a few.
std::vector<std::string> raw_lines(std::string_view text) {
    constexpr std::size_t max_lines = 12;
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < max_lines) {
        std::size_t const feed = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, feed));
        text.remove_prefix(std::min(feed + 1, text.size()));
    }
    return lines;
}

std::unique_ptr<picture::Canvas> make_canvas(std::uint32_t height, int first_row) {
    auto made = picture::Canvas::create(picture::canvas_width, height, first_row);
    if (!made.ok()) __builtin_trap();
    return std::move(made).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    constexpr unsigned max_loops = 8;
    constexpr std::uint8_t raw_text_flag = 0x80;
    static picture::Fonts fonts;
    static std::unique_ptr<picture::Canvas> const chart = make_canvas(picture::chart_rows, 0);
    static std::unique_ptr<picture::Canvas> const whole_chart = make_canvas(picture::chart_rows, 0);
    static picture::PlanMemory plan_memory;
    static std::unique_ptr<picture::Canvas> const strip = make_canvas(picture::strip_rows, picture::text_top_row);

    ByteReader bytes(data, size);
    graph_data::NodeTable const nodes = read_nodes(bytes);
    std::uint8_t const loop_byte = bytes.next();
    graph_data::Path path;
    graph_data::LoopList loops;
    read_loops(bytes, (loop_byte & ~raw_text_flag) % (max_loops + 1), path, loops);
    std::vector<std::string> const lines = (loop_byte & raw_text_flag) ? raw_lines(bytes.rest()) : std::vector<std::string>{};
    picture::TextLines const text =
        (loop_byte & raw_text_flag)
            ? picture::TextLines{lines.size(), [&lines](std::size_t k, std::string& line) { line = lines[k]; }}
            : picture::TextLines{loop_check::loop_list_line_count(loops),
                                 [&](std::size_t k, std::string& line) { loop_check::loop_list_line(path, loops, k, line); }};

    // Fonts are installed and every size is fixed: nothing may fail. A plan of what shows is made however
    // small the chart, so that it is fuzzed too, and held against the plain rule.
    picture::PositionMap const positions = picture::place_nodes(nodes);
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), path, loops);
    chart->fill(picture::background_colour);
    whole_chart->fill(picture::background_colour);
    picture::Cover const plan = picture::Cover::plan(*chart, fonts, items, plan_memory);
    if (!picture::draw_chart(*chart, fonts, items, plan).ok()) __builtin_trap();
    if (!picture::draw_chart(*whole_chart, fonts, items, picture::Cover::everything_shows()).ok()) __builtin_trap();
    if (std::memcmp(chart->data(), whole_chart->data(), chart->row_bytes() * chart->height()) != 0) __builtin_trap();
    picture::PictureRows rows(*chart, *strip, text, fonts, picture::canvas_height(text.count).value());
    unsigned touched = 0;
    for (std::uint32_t row = 0; row < rows.height(); ++row) {
        std::uint8_t const* pixels = rows.next();
        touched += pixels[0] + pixels[chart->row_bytes() - 1];  // each row must be a whole row of the picture
    }
    if (!rows.text_drawn().ok() || touched == 0) __builtin_trap();
    return 0;
}
