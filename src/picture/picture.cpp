#include "picture/picture.h"

#include <memory>
#include <utility>

#include "common/progress.h"
#include "picture/chart/chart.h"
#include "picture/chart/cover.h"
#include "picture/chart/items.h"
#include "picture/chart/layout.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture/paint/canvas.h"
#include "picture/png/png_file.h"
#include "picture/rows.h"
#include "picture/text/fonts.h"

namespace picture {

namespace {

// Rows between two reports of progress: a few milliseconds of work, finer than a progress bar shows,
// where a report for every row cost the page's tallest picture 4 % of its run (bench/README.md).
constexpr std::uint32_t rows_per_progress = 4096;

// Every row is asked for, even once the file has failed, so that a line of text that cannot be drawn is
// found wherever it lies: a failed drawing is reported before a failed write.
common::Status save_rows(std::string const& file_name, PictureRows& rows) {
    auto png = PngFile::create(file_name, canvas_width, rows.height());
    common::Status written = png.ok() ? common::success() : common::Status{png.error()};
    for (std::uint32_t row = 0; row < rows.height(); ++row) {
        if (row % rows_per_progress == 0) common::report_progress(common::Stage::rows, row, rows.height());
        std::uint8_t const* data = rows.next();
        if (written.ok()) written = png.value()->write_row(data);
    }
    common::report_progress(common::Stage::rows, rows.height(), rows.height());
    if (written.ok()) written = png.value()->finish();
    return written;
}

}  // namespace

common::Status draw_image(graph_data::NodeTable nodes, graph_data::Path const& path,
                          graph_data::LoopList const& loops, TextLines const& text, common::Output& out,
                          std::string const& file_name) {
    PositionMap positions = place_nodes(nodes);
    common::Result<std::uint32_t> const height = canvas_height(text.count);
    if (!height.ok()) return height.error();
    auto chart = Canvas::create(canvas_width, chart_rows);
    if (!chart.ok()) return chart.error();
    auto strip = Canvas::create(canvas_width, strip_rows, chart_rows);
    if (!strip.ok()) return strip.error();
    chart.value()->fill(background_colour);

    Fonts fonts;
    // The items keep what they need of the table and the positions, which are freed before the drawing.
    ChartItems const items(std::move(nodes), std::move(positions), path, loops);
    Cover cover = Cover::pays(items) ? Cover::plan(*chart.value(), fonts, items) : Cover::everything_shows();
    common::Status const drawn = draw_chart(*chart.value(), fonts, items, cover);
    // A chart that failed part way leaves the text region background, and is still saved as drawn.
    TextLines const no_text;
    auto const save = [&] {
        PictureRows rows(*chart.value(), *strip.value(), drawn.ok() ? text : no_text, fonts, height.value());
        common::Status written = save_rows(file_name, rows);
        return std::pair{std::move(written), rows.text_drawn()};
    };
    auto const [written, text_drawn] = save();
    if (!drawn.ok()) return drawn;
    if (!text_drawn.ok()) return text_drawn;
    if (!written.ok()) {
        (void)save();  // a failed write is tried once more, and its outcome ignored
        return written;
    }
    out << "Graph saved to graph.png\n";
    return common::success();
}

}  // namespace picture
