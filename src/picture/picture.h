#pragma once
// The picture of a run: the graph, its loops and the loop list, saved as graph.png.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/output.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "picture/chart/items.h"
#include "picture/loop_list.h"
#include "picture/paint/canvas.h"
#include "picture/png/png_encode.h"
#include "picture/text/fonts.h"

namespace picture {

inline constexpr char saved_line[] = "Graph saved to graph.png\n";

// How rows are handed out: graph.png's red, green and blue, or those and an alpha of 255, for a canvas.
enum class Channels : std::uint8_t { rgb = 3, rgba = 4 };

// A picture drawn and kept: its chart's rows held, each line of its text drawn when its rows are asked
// for, and background below, so that any of its rows can be had again, and all of them written as a PNG.
// It keeps the fonts, which must outlive it, and a copy of the text's maker, whose data must too.
class Picture {
public:
    // Draws the items' chart. Fails, with nothing drawn, only when the picture cannot be had at all: too
    // tall for a PNG, or no memory for its rows. A chart that fails part way is kept as far as it got.
    static common::Result<std::unique_ptr<Picture>> draw(ChartItems&& items, TextLines const& text, Fonts& fonts);

    std::uint32_t height() const { return m_height; }
    ChartItems const& items() const { return m_items; }
    // Success, or the first failure of the chart, which then holds what was drawn before it and leaves
    // the text out.
    common::Status const& drawn() const { return m_drawn; }
    // The first line of the text that failed to draw, once a pass over every row (save, encode or
    // check_text) has found one: the part of it drawn before the failure stays, the lines below it are
    // background.
    std::optional<std::size_t> failed_line() const { return m_failed_line; }

    // Writes every row to file_name. Returns the failure of the chart, else that of the text, else that
    // of the file, which is tried once more, its outcome ignored.
    common::Status save(std::string const& file_name);
    // The same into a sink, once.
    common::Status encode(PngSink sink);
    // Draws each line once to find any that fails, as save does: the cost of the text region.
    common::Status check_text();

    // Rows [first, end) into rows: (end - first) x canvas_width pixels of the channels given, exactly
    // the rows that save writes. Costs the rows, and the lines of text they cross; fails only when
    // the strip for those lines cannot be had.
    common::Status rows(std::uint32_t first, std::uint32_t end, Channels channels, std::span<std::uint8_t> rows) const;

    Picture(Picture const&) = delete;
    Picture& operator=(Picture const&) = delete;

private:
    Picture(ChartItems&& items, TextLines const& text, Fonts& fonts, std::uint32_t height,
            std::unique_ptr<Canvas> chart, std::unique_ptr<Canvas> strip);
    // Every row, top to bottom, to write (or to nothing); the text's first failure, then the write's.
    std::pair<common::Status, common::Status> pass(std::function<common::Status(std::uint8_t const*)> const& write);
    // The text as far as it draws: every line, or those up to the one that fails.
    TextLines drawn_text() const;

    ChartItems m_items;
    TextLines m_text;
    Fonts& m_fonts;  // a cache of faces and glyphs: what is drawn with it is the same whatever it holds
    std::uint32_t m_height;
    std::unique_ptr<Canvas> m_chart;  // rows 0 .. chart_rows - 1
    std::unique_ptr<Canvas> m_strip;  // for the passes over every row
    common::Status m_drawn = common::success();
    std::optional<std::size_t> m_failed_line;
};

// Takes the node table over and draws it, the loops (stretches of path) and the text lines into
// file_name, printing "Graph saved to graph.png" once the file is complete. The picture goes to the
// file a row at a time, so its height costs no memory. On failure the picture as drawn so far still
// reaches the file, background below it, unless the failure came before anything was drawn; the first
// failure is returned.
common::Status draw_image(graph_data::NodeTable nodes, graph_data::Path const& path,
                          graph_data::LoopList const& loops, TextLines const& text, common::Output& out,
                          std::string const& file_name = "graph.png");

}  // namespace picture
