// Small arbitrary graphs drawn as the program draws them, the rows streamed but not encoded: whatever
// the ids, links, repeats, loops and text, drawing succeeds on a system with fonts, the chart drawn with
// a plan of what shows is the chart drawn whole, pixel for pixel, every row of the picture comes out, and
// no pixel outside the chart rows or the text strip is touched (the sanitizers watch that). The fonts,
// their glyph caches, the canvases and the memory a plan works in are made once per process, as one run
// makes them once: each input then costs only its own drawing. The charts at the limits of the plan cost
// many times more an input, and have a target of their own (picture_limits_fuzz.cpp).
//
// Input layout (picture_input.h): the records, then a byte of loops, 0 to 8 (mod 9), whose bit 7 set
// makes the rest of the input the text itself, a line per line feed; else the loops.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
#include "picture_input.h"

namespace {

using namespace fuzz_picture;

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
