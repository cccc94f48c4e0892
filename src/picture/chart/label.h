#pragma once
// A node's label: its id in decimal, bold at size 40 in the text colour, its box's top-left corner up
// and left of the node's pixel by label_offset. What it says and where it stands are worked out here
// alone, for drawing it and for planning what of it shows; and what of it a cover lets show.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "common/id_text.h"
#include "common/result.h"
#include "graph_data/graph_data.h"
#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"
#include "picture/text/fonts.h"
#include "picture/text/text.h"

namespace picture {

class NodeLabel {
public:
    NodeLabel(graph_data::Id id, PixelPoint node_pixel);
    NodeLabel(NodeLabel const&) = delete;  // its text points into itself
    NodeLabel& operator=(NodeLabel const&) = delete;

    std::string_view text() const { return m_text; }
    PixelPoint top_left() const { return m_top_left; }

    // Draws it, as far as within; the pixels outside within may be left in any state.
    common::Status draw(Canvas& canvas, Fonts& fonts, PixelBox const& within = every_pixel) const;
    // What drawing it can change, and the same as runs to blend again and again (text.h).
    common::Result<PixelBox> reach(Canvas const& canvas, Fonts& fonts) const;
    common::Result<std::vector<GlyphRun>> runs(Canvas const& canvas, Fonts& fonts) const;

private:
    char m_digits[common::id_digits];
    std::string_view m_text;
    PixelPoint m_top_left;
};

// What to draw of a label: nothing, what lies within a box (all of it, by the plain rule), or glyph runs
// already cut to what of it shows at the time it is drawn.
struct LabelCover {
    enum class Draw { nothing, within, runs };
    Draw draw = Draw::within;
    PixelBox within = every_pixel;
    std::span<GlyphRun const> runs;
};

// Renders every digit and looks up every pair of them in the labels' style and size: once it succeeds,
// no label can fail to draw.
common::Status prepare_labels(Fonts& fonts);

}  // namespace picture
