#include "picture/picture.h"

#include <memory>
#include <utility>

#include "picture/canvas.h"
#include "picture/frame.h"
#include "picture/layout.h"
#include "picture/marks.h"
#include "picture/text.h"

namespace picture {

common::Status draw_image(graph_data::NodeTable nodes, graph_data::LoopList loops, std::string loop_list_text,
                          common::Output& out, std::string const& file_name) {
    PositionMap const positions = place_nodes(nodes);
    std::size_t const lines = count_text_lines(loop_list_text);
    std::optional<std::uint32_t> const height = canvas_height(lines);
    if (!height) return common::Error{"a picture of " + std::to_string(lines) + " text lines is too tall"};
    auto created = Canvas::create(canvas_width, *height, file_name);
    if (!created.ok()) return created.error();
    // Destroyed first, on every return: an unsaved canvas then still reaches its file.
    std::unique_ptr<Canvas> const canvas = std::move(created).value();
    canvas->fill(background_colour);

    Fonts fonts;
    if (auto status = draw_links(*canvas, nodes, positions); !status.ok()) return status;
    if (auto status = draw_node_marks(*canvas, fonts, nodes, positions); !status.ok()) return status;
    if (auto status = draw_loops(*canvas, fonts, nodes, positions, loops); !status.ok()) return status;
    if (auto status = draw_loop_list_text(*canvas, fonts, loop_list_text); !status.ok()) return status;
    if (!file_name.empty()) {
        if (auto status = canvas->save(); !status.ok()) return status;
        out << "Graph saved to graph.png\n";
    }
    return common::success();
}

}  // namespace picture
