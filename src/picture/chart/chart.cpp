/*
 * Walks the chart's items in the painter's order and asks the cover, by each item's time, whether
 * a line or disc shows and how much of a label does, then paints only that.
 */
#include "picture/chart/chart.h"

#include "picture/chart/label.h"
#include "picture/chart/style.h"
#include "picture/paint/shapes.h"
#include "picture/text/text.h"

namespace picture {

common::Status draw_item(Canvas& canvas, Fonts& fonts, ChartItems const& items, ChartItem const& item,
                         PixelBox const& within) {
    switch (item.kind) {
        case ItemKind::link:
        case ItemKind::segment: fill_band(canvas, item.at, item.to, item.width(), item.colour); break;
        case ItemKind::disc: fill_disc(canvas, item.at, disc_radius, item.colour); break;
        case ItemKind::label: return NodeLabel(items.id(item.node), item.at).draw(canvas, fonts, within);
    }
    return common::success();
}

common::Status draw_chart(Canvas& chart, Fonts& fonts, ChartItems const& items, Cover const& cover) {
    common::Status status = common::success();
    items.each(Order::painter, [&](ChartItem const& item, std::uint64_t time) {
        if (item.kind != ItemKind::label) {
            if (cover.shows(time)) status = draw_item(chart, fonts, items, item);
            return status.ok();
        }
        // A plan answers with a box for a label drawn once, and for a repeated one may give glyph
        // runs that show by this time; when Draw is neither, nothing is painted.
        LabelCover const label = cover.label(item, time);
        if (label.draw == LabelCover::Draw::within) status = draw_item(chart, fonts, items, item, label.within);
        if (label.draw == LabelCover::Draw::runs) blend_runs(chart, fonts, label.runs, text_colour, label_size);
        return status.ok();
    });
    // A failed label ends the walk at once, so no later item overwrites its error.
    return status;
}

}  // namespace picture
