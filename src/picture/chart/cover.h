#pragma once
// What of the chart shows in the end. Without a plan everything does: the painter's rule, drawn in full.

#include <cstdint>
#include <memory>
#include <span>

#include "common/pages.h"
#include "picture/chart/items.h"
#include "picture/chart/label.h"
#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"
#include "picture/text/fonts.h"
#include "picture/text/text.h"

namespace picture {

class CoverPlan;  // cover_plan.h

// The memory a plan works in while it is made, kept by a caller that makes many plans, so that each does
// not ask the system for it again and fault its pages in anew: the raster of the last item over each
// pixel. A plan keeps none of it.
class PlanMemory {
public:
    // That many entries, laid on huge pages; their contents are whatever the last plan left. Throws
    // std::bad_alloc when they cannot be had, and holds nothing then.
    std::span<std::uint16_t> last_covers(std::size_t entries);

private:
    common::PageBuffer m_block;
    std::size_t m_entries = 0;
};

//
// A plan keeps glyph runs of labels, which point into the glyphs that fonts keeps: fonts must outlive the
// cover made with it. It keeps nothing of the chart, the items or the memory it was made with.
class Cover {
public:
    // The plain rule: every item shows, and is drawn whole.
    static Cover everything_shows();
    // Exact: what it leaves out, later items cover. Everything shows where a label might fail to draw:
    // the items drawn after it, which cover others, would then never come; and where the chart is not
    // one a plan can be made for (CoverPlan::fits).
    static Cover plan(Canvas const& chart, Fonts& fonts, ChartItems const& items, PlanMemory& memory);
    static Cover plan(Canvas const& chart, Fonts& fonts, ChartItems const& items);
    // Whether a plan of the chart pays for itself: not for a few marks, which cost less to draw.
    static bool pays(ChartItems const& items);

    Cover(Cover&&) noexcept;
    Cover& operator=(Cover&&) noexcept;
    ~Cover();

    // Whether the line or disc drawn at time shows, and what of the label drawn at time does: the same
    // answers however often and in whatever order they are asked.
    bool shows(std::uint64_t time) const;
    LabelCover label(Label const& label, std::uint64_t time) const;

private:
    explicit Cover(std::unique_ptr<CoverPlan const> plan);
    std::unique_ptr<CoverPlan const> m_plan;  // none: everything shows
};

}  // namespace picture
