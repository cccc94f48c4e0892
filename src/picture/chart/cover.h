#pragma once
// What of the chart shows in the end. Without a plan everything does: the painter's rule, drawn in full.

#include <cstdint>
#include <memory>

#include "picture/chart/items.h"
#include "picture/chart/label_cover.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"
#include "picture/text/text.h"

namespace picture {

class CoverPlan;  // cover_plan.h

class Cover {
public:
    static Cover everything();
    // Exact: what it leaves out, later items cover. Everything, where a label might fail to draw: the
    // items drawn after it, which cover others, would then never come.
    static Cover plan(Canvas const& chart, Fonts& fonts, ChartItems const& items);
    // Whether a plan of the chart pays for itself: not for a few marks, which cost less to draw.
    static bool pays(ChartItems const& items);

    Cover(Cover&&) noexcept;
    Cover& operator=(Cover&&) noexcept;
    ~Cover();

    // Asked for each item in the painter's order, time being its place in that order from 0: whether
    // to draw a line or a disc; what to draw of a label.
    bool shows(ChartItem const& item, std::uint64_t time);
    LabelCover label(ChartItem const& item, std::uint64_t time);

private:
    explicit Cover(std::unique_ptr<CoverPlan> plan);
    std::unique_ptr<CoverPlan> m_plan;  // none: everything shows
};

}  // namespace picture
