#pragma once
// What the picture's fuzz targets share: reading a graph, its path and its loops from the fuzzer's bytes,
// and the chart drawn with a plan of what shows held against the chart drawn whole.
//
// Input layout, read front to back; a byte that runs out reads as 0:
//   records      a count byte, 0 to 40 (mod 41), then per record an id byte, a link count byte (1 to 4),
//                then that many link id bytes
//   loops        a length byte (3 to 6 ids before the closing one) per loop, then that many id bytes; the
//                loops follow one another along the path
// An id byte names a small id, so that links and loops meet; the top few name the largest ids.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "graph_data/graph_data.h"
#include "picture/chart/chart.h"
#include "picture/chart/style.h"
#include "picture/page.h"

namespace fuzz_picture {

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

inline graph_data::Id read_id(ByteReader& bytes) {
    constexpr std::uint8_t first_large = 250;  // 250..255 are the six largest ids, 20 digits each
    std::uint8_t const b = bytes.next();
    if (b < first_large) return b % 50;
    return std::numeric_limits<graph_data::Id>::max() - (255 - b);
}

inline graph_data::NodeTable read_nodes(ByteReader& bytes) {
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
inline void read_loops(ByteReader& bytes, unsigned count, graph_data::Path& path, graph_data::LoopList& loops) {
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
inline std::unique_ptr<picture::Canvas> make_canvas(std::uint32_t height, int first_row, std::uint32_t width = picture::canvas_width) {
    auto made = picture::Canvas::create(width, height, first_row);
    if (!made.ok()) __builtin_trap();
    return std::move(made).value();
}

// The chart drawn with a plan and by the plain rule on two canvases alike: nothing may fail, and every
// pixel must match.
inline void plan_against_everything(picture::Canvas& planned, picture::Canvas& plain, picture::Fonts& fonts,
                             picture::ChartItems const& items, picture::PlanMemory& memory) {
    planned.fill(picture::background_colour);
    plain.fill(picture::background_colour);
    picture::Cover const plan = picture::Cover::plan(planned, fonts, items, memory);
    if (!picture::draw_chart(planned, fonts, items, plan).ok()) __builtin_trap();
    if (!picture::draw_chart(plain, fonts, items, picture::Cover::everything_shows()).ok()) __builtin_trap();
    if (std::memcmp(planned.data(), plain.data(), planned.row_bytes() * planned.height()) != 0) __builtin_trap();
}

}  // namespace fuzz_picture
