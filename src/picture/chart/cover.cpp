#include "picture/chart/cover.h"

#include <new>
#include <utility>

#include "picture/chart/cover_mask.h"
#include "picture/chart/cover_plan.h"
#include "picture/chart/label.h"

namespace picture {

Cover::Cover(std::unique_ptr<CoverPlan const> plan) : m_plan(std::move(plan)) {}
Cover::Cover(Cover&&) noexcept = default;
Cover& Cover::operator=(Cover&&) noexcept = default;
Cover::~Cover() = default;

Cover Cover::everything_shows() { return Cover(nullptr); }

std::span<std::uint16_t> PlanMemory::last_covers(std::size_t entries) {
    if (entries > m_entries) {
        // The old block goes first, so that the two are never held at once; until the new one is had,
        // there is none.
        m_block.reset();
        m_entries = 0;
        if (entries > SIZE_MAX / sizeof(std::uint16_t)) throw std::bad_alloc();
        m_block = common::allocate_pages(entries * sizeof(std::uint16_t), common::Fill::none);
        if (!m_block) throw std::bad_alloc();
        m_entries = entries;
    }
    return {reinterpret_cast<std::uint16_t*>(m_block.get()), entries};
}

Cover Cover::plan(Canvas const& chart, Fonts& fonts, ChartItems const& items, PlanMemory& memory) {
    if (!CoverPlan::fits(chart, items) || !prepare_labels(fonts).ok()) return everything_shows();
    std::span<std::uint16_t> const last_covers = memory.last_covers(CoverMask::last_cover_entries(chart.box()));
    return Cover(std::make_unique<CoverPlan const>(chart, fonts, items, last_covers));
}

Cover Cover::plan(Canvas const& chart, Fonts& fonts, ChartItems const& items) {
    PlanMemory memory;
    return plan(chart, fonts, items, memory);
}

bool Cover::pays(ChartItems const& items) {
    // A plan costs the rows of every mark on a pixel of its own and pays where marks fall on marks: it
    // pays from about three marks a pixel, and not for a few hundred marks, which draw in less time than
    // it takes to start (bench/README.md).
    constexpr std::size_t least_marks = 256;
    constexpr std::size_t marks_a_pixel = 3;
    std::size_t const marks = items.mark_estimate();
    return marks >= least_marks && marks >= marks_a_pixel * items.node_pixels();
}

bool Cover::shows(std::uint64_t time) const { return !m_plan || m_plan->shows(time); }

LabelCover Cover::label(Label const& label, std::uint64_t time) const {
    if (!m_plan) return {};
    return m_plan->label(label, time);
}

}  // namespace picture
