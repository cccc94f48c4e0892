#pragma once
// The picture drawn the plain way, to hold the streamed one against: all of it on one canvas as tall
// as the picture, every item of the chart drawn, every step in its place.

#include <memory>

#include "common/result.h"
#include "graph_data/graph_data.h"
#include "picture/chart/layout.h"
#include "picture/loop_list.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"

namespace support {

struct WholePicture {
    std::unique_ptr<picture::Canvas> canvas;
    common::Status drawn = common::success();  // the first failure; nothing is drawn after it
};

// Links, node marks and loops through the chart frame, then every line of the text in its place.
WholePicture draw_whole_picture(picture::Fonts& fonts, graph_data::NodeTable const& nodes,
                                picture::PositionMap const& positions, graph_data::Path const& path,
                                graph_data::LoopList const& loops, picture::TextLines const& text);

}  // namespace support
