/*
 * Draws the chart's items one after another, earliest first, asking the cover before each one
 * whether it shows, so that what later items hide is skipped.
 */
#include "picture/chart/chart.h"

#include <variant>

#include "picture/chart/label.h"
#include "picture/chart/style.h"
#include "picture/paint/shapes.h"
#include "picture/text/text.h"

namespace picture {

common::Status draw_item(Canvas& canvas, Fonts& fonts, ChartItems const& items, ChartItem const& item,
                         PixelBox const& within) {
    // The widths and the radius here must stay those that the cover plan's backward walk uses:
    // were a disc drawn smaller than the plan assumes, items left out as hidden would be missing
    // around it.
    return std::visit(
        Overloaded{
            [&](Link const& link) {
                fill_band(canvas, link.from, link.to, link_width, mark_colour);
                return common::success();
            },
            [&](Segment const& segment) {
                fill_band(canvas, segment.from, segment.to, segment_width, segment.colour);
                return common::success();
            },
            [&](Disc const& disc) {
                fill_disc(canvas, disc.centre, disc_radius, disc.colour);
                return common::success();
            },
            [&](Label const& label) { return NodeLabel(items.id(label.node), label.node_pixel).draw(canvas, fonts, within); },
        },
        item);
}

common::Status draw_chart(Canvas& chart, Fonts& fonts, ChartItems const& items, Cover const& cover) {
    common::Status status = common::success();
    // The time is the key into the cover, which must come from these same items.
    items.each(Order::painter, [&](ChartItem const& item, std::uint64_t time) {
        Label const* const label = std::get_if<Label>(&item);
        if (!label) {
            // A hidden item leaves the status a success, so the walk goes on.
            if (cover.shows(time)) status = draw_item(chart, fonts, items, item);
            return status.ok();
        }
        LabelCover const shows = cover.label(*label, time);
        if (shows.draw == LabelCover::Draw::within) status = draw_item(chart, fonts, items, item, shows.within);
        // Runs are blended directly, with no status to take.
        if (shows.draw == LabelCover::Draw::runs) blend_runs(chart, fonts, shows.runs, text_colour, label_size);
        return status.ok();
    });
    return status;
}

}  // namespace picture
