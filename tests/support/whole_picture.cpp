/*
 * Paints background, chart and text lines in turn onto a single canvas, carrying one status
 * through so that the first failed step ends the drawing.
 */
#include "support/whole_picture.h"

#include <stdexcept>
#include <string>

#include "picture/chart/chart.h"
#include "picture/chart/style.h"
#include "picture/page.h"

namespace support {

WholePicture draw_whole_picture(picture::Fonts& fonts, graph_data::NodeTable const& nodes,
                                picture::PositionMap const& positions, graph_data::Path const& path,
                                graph_data::LoopList const& loops, picture::TextLines const& text) {
    auto made = picture::Canvas::create(picture::canvas_width, picture::canvas_height(text.count).value());
    // Without a canvas there is nothing to return, so this failure throws; later ones go into
    // `drawn`.
    if (!made.ok()) throw std::runtime_error(made.error().message);
    WholePicture whole{std::move(made).value()};
    picture::Canvas& canvas = *whole.canvas;
    canvas.fill(picture::background_colour);
    // The explicit copies leave the caller's tables untouched.
    picture::ChartItems const items(graph_data::NodeTable(nodes), picture::PositionMap(positions), path, loops);
    picture::Cover const everything = picture::Cover::everything_shows();
    whole.drawn = picture::draw_chart(canvas, fonts, items, everything);
    std::string line;
    // A failed chart skips the loop entirely; with zero lines the chart's status is the result.
    for (std::size_t k = 0; k < text.count && whole.drawn.ok(); ++k) {
        text.make(k, line);
        whole.drawn = picture::draw_loop_list_line(canvas, fonts, k, line);
    }
    return whole;
}

}  // namespace support
