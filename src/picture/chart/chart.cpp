#include "picture/chart/chart.h"

#include "common/id_text.h"
#include "picture/paint/shapes.h"
#include "picture/text/text.h"

namespace picture {

common::Status draw_item(Canvas& canvas, Fonts& fonts, ChartItems const& items, ChartItem const& item,
                         PixelBox const& within) {
    switch (item.kind) {
        case ItemKind::link:
        case ItemKind::segment: fill_band(canvas, item.at, item.to, item.width(), item.colour); break;
        case ItemKind::disc: fill_disc(canvas, item.at, disc_radius, item.colour); break;
        case ItemKind::label: {
            char digits[common::id_digits];
            return draw_text_at(canvas, fonts, common::id_text(items.id(item.node), digits), label_style, label_size,
                                text_colour, label_at(item.at), within);
        }
    }
    return common::success();
}

common::Status draw_chart(Canvas& chart, Fonts& fonts, ChartItems const& items, Cover& cover) {
    common::Status status = common::success();
    std::uint64_t time = 0;
    items.each(Order::painter, [&](ChartItem const& item) {
        std::uint64_t const now = time++;
        if (item.kind != ItemKind::label) {
            if (cover.shows(item, now)) status = draw_item(chart, fonts, items, item);
            return status.ok();
        }
        LabelCover const label = cover.label(item, now);
        if (label.draw == LabelCover::Draw::within) status = draw_item(chart, fonts, items, item, label.within);
        if (label.draw == LabelCover::Draw::runs) blend_runs(chart, fonts, label.runs, text_colour, label_size, now);
        return status.ok();
    });
    return status;
}

}  // namespace picture
