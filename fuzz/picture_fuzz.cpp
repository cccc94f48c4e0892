// Small arbitrary graphs drawn as the program draws them, the rows streamed but not encoded: whatever
// the ids, links, repeats, loops and text, drawing succeeds on a system with fonts, the chart drawn with
// a plan of what shows is the chart drawn whole, pixel for pixel, every row of the picture comes out, and
// no pixel outside the chart rows or the text strip is touched (the sanitizers watch that). The fonts,
// their glyph caches, the canvases and the memory a plan works in are made once per process, as one run
// makes them once: each input then costs only its own drawing.
//
// Input layout, read front to back; a byte that runs out reads as 0:
//   byte 0       node records, 0 to 40 (mod 41); 250 and over: a chart at one of the plan's limits, below
//   per record   an id byte, a link count byte (1 to 4), then that many link id bytes
//   next byte    loops, 0 to 8 (mod 9); bit 7 set: the rest of the input is the text itself, a line per line feed
//   per loop     a length byte (3 to 6 ids before the closing one), then that many id bytes; the loops
//                follow one another along the path
// An id byte names a small id, so that links and loops meet; the top few name the largest ids.
//
// At the plan's limits the chart alone is drawn, with a plan and by the plain rule, and compared:
//   250  a canvas that no plan fits: bytes 1 and 2 give its width and height less a part of the chart's,
//        byte 3 its first row; then a usual chart, laid out as above from byte 4 on
//   251  past the runs a plan keeps: 160 to 255 labels of twenty digits (byte 1), each drawn twice, on 1 to
//        4 pixels (byte 2) given by the bytes after
//   252  past the items 16 bits tell apart: 70,000 discs on a grid a pixel apart, each showing (byte 1 moves
//        it), and 1 to 64 nodes drawn again at its top (byte 2); about a second an input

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
#include "picture/chart/frame.h"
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

std::unique_ptr<picture::Canvas> make_canvas(std::uint32_t height, int first_row, std::uint32_t width = picture::canvas_width) {
    auto made = picture::Canvas::create(width, height, first_row);
    if (!made.ok()) __builtin_trap();
    return std::move(made).value();
}

// The chart drawn with a plan and by the plain rule on two canvases alike: nothing may fail, and every
// pixel must match.
void plan_against_everything(picture::Canvas& planned, picture::Canvas& plain, picture::Fonts& fonts,
                             picture::ChartItems const& items, picture::PlanMemory& memory) {
    planned.fill(picture::background_colour);
    plain.fill(picture::background_colour);
    picture::Cover const plan = picture::Cover::plan(planned, fonts, items, memory);
    if (!picture::draw_chart(planned, fonts, items, plan).ok()) __builtin_trap();
    if (!picture::draw_chart(plain, fonts, items, picture::Cover::everything_shows()).ok()) __builtin_trap();
    if (std::memcmp(planned.data(), plain.data(), planned.row_bytes() * planned.height()) != 0) __builtin_trap();
}

// The chart point that the chart frame maps to that pixel of the plotting rectangle.
picture::ChartPoint point_on(int column, int row) {
    constexpr double scale = 800.0 / (picture::plot_last - 1 - picture::plot_first);
    return {(column - picture::plot_first + 0.5) * scale, (picture::plot_last - 1 - row + 0.5) * scale};
}

struct Placed {
    graph_data::NodeTable nodes;
    picture::PositionMap positions;
};

// Labels of twenty digits, each drawn twice, on a few pixels: hundreds of runs each, and little of them
// covered, so that the runs a plan keeps run out.
Placed many_runs(ByteReader& bytes) {
    constexpr graph_data::Id first_id = 10'000'000'000'000'000'000u;
    std::size_t const labels = 160 + bytes.next() % 96;  // some 440 runs each on the left: the last do not fit
    std::size_t const pixels = 1 + bytes.next() % 4;
    std::vector<picture::ChartPoint> points;
    for (std::size_t k = 0; k < pixels; ++k) points.push_back({bytes.next() * 800.0 / 255, bytes.next() * 800.0 / 255});
    Placed placed;
    for (int drawing = 0; drawing < 2; ++drawing)
        for (std::size_t k = 0; k < labels; ++k) placed.nodes.push_back({first_id + k, {}});
    for (std::size_t k = 0; k < labels; ++k) placed.positions.insert_or_assign(first_id + k, points[k % pixels]);
    return placed;
}

// Nodes on a grid of pixels a pixel apart, in rows from the top: walked from the last drawn back, each
// disc reaches higher than every disc after it at its column, so each of them adds to a plan's mask,
// far past the items 16 bits tell apart. The first few also have a record before the grid, so that
// their labels are drawn again, under discs whose times the raster of last covers no longer holds.
Placed past_sixteen_bits(ByteReader& bytes) {
    constexpr int columns = 350, rows = 200;
    std::uint8_t const shift = bytes.next();
    int const left = picture::plot_first + picture::disc_radius + shift % 64;
    int const top = picture::plot_first + picture::disc_radius + shift / 64 * 100;
    std::size_t const again = 1 + bytes.next() % 64;
    Placed placed;
    for (std::size_t k = 0; k < again; ++k) placed.nodes.push_back({100000 + k, {}});
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            graph_data::Id const id = 100000 + static_cast<graph_data::Id>(row * columns + column);
            placed.nodes.push_back({id, {}});
            placed.positions.insert_or_assign(id, point_on(left + column, top + row));
        }
    return placed;
}

// A chart at one of the plan's limits, drawn with a plan and by the plain rule.
void draw_at_a_limit(std::uint8_t mode, ByteReader& bytes, picture::Fonts& fonts, picture::Canvas& planned,
                     picture::Canvas& plain, picture::PlanMemory& memory) {
    graph_data::LoopList const no_loops;
    graph_data::Path const no_path;
    switch (mode) {
        case 250: {
            std::uint32_t const width = picture::canvas_width - bytes.next() * 3;
            std::uint32_t const height = picture::chart_rows - bytes.next() * 3;
            int const first_row = bytes.next() * 3;
            auto const small = make_canvas(height, first_row, width);
            auto const small_plain = make_canvas(height, first_row, width);
            graph_data::NodeTable nodes = read_nodes(bytes);
            graph_data::Path path;
            graph_data::LoopList loops;
            read_loops(bytes, bytes.next() % 9, path, loops);
            picture::PositionMap positions = picture::place_nodes(nodes);
            picture::ChartItems const items(std::move(nodes), std::move(positions), path, loops);
            plan_against_everything(*small, *small_plain, fonts, items, memory);
            return;
        }
        case 251: {
            Placed placed = many_runs(bytes);
            picture::ChartItems const items(std::move(placed.nodes), std::move(placed.positions), no_path, no_loops);
            plan_against_everything(planned, plain, fonts, items, memory);
            return;
        }
        case 252: {
            Placed placed = past_sixteen_bits(bytes);
            picture::ChartItems const items(std::move(placed.nodes), std::move(placed.positions), no_path, no_loops);
            plan_against_everything(planned, plain, fonts, items, memory);
            return;
        }
        default: return;  // the usual charts' own, from 0 to 249
    }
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
    if (size > 0 && data[0] >= 250) {
        bytes.next();
        draw_at_a_limit(data[0], bytes, fonts, *chart, *whole_chart, plan_memory);
        return 0;
    }
    graph_data::NodeTable nodes = read_nodes(bytes);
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
    picture::PositionMap positions = picture::place_nodes(nodes);
    picture::ChartItems const items(std::move(nodes), std::move(positions), path, loops);
    plan_against_everything(*chart, *whole_chart, fonts, items, plan_memory);
    picture::PictureRows rows(*chart, *strip, text, fonts, picture::canvas_height(text.count).value());
    unsigned touched = 0;
    for (std::uint32_t row = 0; row < rows.height(); ++row) {
        std::uint8_t const* pixels = rows.next();
        touched += pixels[0] + pixels[chart->row_bytes() - 1];  // each row must be a whole row of the picture
    }
    if (!rows.text_drawn().ok() || touched == 0) __builtin_trap();
    return 0;
}
