/*
 * Fixes a label's text and corner once, at construction, so that drawing it, measuring its reach
 * and listing its runs all hand the text routines the same text, style, size and place.
 */
#include "picture/chart/label.h"

#include <string>

#include "picture/chart/style.h"

namespace picture {

NodeLabel::NodeLabel(graph_data::Id id, PixelPoint node_pixel)
    : m_text(common::id_text(id, m_digits)),
      m_top_left{node_pixel.column + label_offset, node_pixel.row + label_offset} {}

common::Status NodeLabel::draw(Canvas& canvas, Fonts& fonts, PixelBox const& within) const {
    return draw_text_at(canvas, fonts, m_text, label_style, label_size, text_colour, m_top_left, within);
}

common::Result<PixelBox> NodeLabel::reach(Canvas const& canvas, Fonts& fonts) const {
    return text_reach(canvas, fonts, m_text, label_style, label_size, m_top_left);
}

common::Result<std::vector<GlyphRun>> NodeLabel::runs(Canvas const& canvas, Fonts& fonts) const {
    return text_runs(canvas, fonts, m_text, label_style, label_size, m_top_left);
}

common::Status prepare_labels(Fonts& fonts) {
    std::string digit_pairs;
    // The string runs 000102 up to 99, 200 digits, so each ordered pair stands side by side: first
    // 4 and second 7 give 47.
    for (char first = '0'; first <= '9'; ++first)
        for (char second = '0'; second <= '9'; ++second) digit_pairs += {first, second};
    return prepare_text(fonts, digit_pairs, label_style, label_size);
}

}  // namespace picture
