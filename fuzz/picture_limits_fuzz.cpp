// Charts at the limits of the picture's plan of what shows, each drawn with a plan and by the plain rule
// and compared pixel for pixel: whatever the input, the plan keeps to what it can tell apart and hold,
// and leaves the rest to the plain rule. These cost far more an input than the usual charts of
// picture_fuzz.cpp, so they are fuzzed apart, in a target of their own whose every input is one of them.
//
// Input layout, read front to back; a byte that runs out reads as 0. Byte 0 (mod 3) picks the limit:
//   0  a canvas that no plan fits: bytes 1 and 2 give its width and height less a part of the chart's,
//      byte 3 its first row; then a usual chart from byte 4 on (picture_input.h), a byte of loops (mod 9)
//      between the records and the loops
//   1  past the runs a plan keeps: 160 to 255 labels of twenty digits (byte 1), each drawn twice, on 1 to
//      4 pixels (byte 2) given by the bytes after
//   2  past the items 16 bits tell apart: 70,000 discs on a grid a pixel apart, each showing (byte 1 moves
//      it), and 1 to 64 nodes drawn again at its top (byte 2); about a second an input

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "graph_data/graph_data.h"
#include "picture/chart/chart.h"
#include "picture/chart/frame.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture_input.h"

namespace {

using namespace fuzz_picture;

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
        case 0: {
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
        case 1: {
            Placed placed = many_runs(bytes);
            picture::ChartItems const items(std::move(placed.nodes), std::move(placed.positions), no_path, no_loops);
            plan_against_everything(planned, plain, fonts, items, memory);
            return;
        }
        case 2: {
            Placed placed = past_sixteen_bits(bytes);
            picture::ChartItems const items(std::move(placed.nodes), std::move(placed.positions), no_path, no_loops);
            plan_against_everything(planned, plain, fonts, items, memory);
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static picture::Fonts fonts;
    static std::unique_ptr<picture::Canvas> const chart = make_canvas(picture::chart_rows, 0);
    static std::unique_ptr<picture::Canvas> const whole_chart = make_canvas(picture::chart_rows, 0);
    static picture::PlanMemory plan_memory;

    ByteReader bytes(data, size);
    draw_at_a_limit(bytes.next() % 3, bytes, fonts, *chart, *whole_chart, plan_memory);
    return 0;
}
