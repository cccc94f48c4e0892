#include "picture/chart/cover.h"

#include <string>
#include <utility>

#include "picture/chart/cover_plan.h"

namespace picture {

namespace {

// Whether no label can fail to draw: every digit renders and every pair of digits has its kerning.
bool labels_are_sure(Fonts& fonts) {
    std::string digit_pairs;
    for (char first = '0'; first <= '9'; ++first)
        for (char second = '0'; second <= '9'; ++second) digit_pairs += {first, second};
    return prepare_text(fonts, digit_pairs, label_style, label_size).ok();
}

}  // namespace

Cover::Cover(std::unique_ptr<CoverPlan> plan) : m_plan(std::move(plan)) {}
Cover::Cover(Cover&&) noexcept = default;
Cover& Cover::operator=(Cover&&) noexcept = default;
Cover::~Cover() = default;

Cover Cover::everything() { return Cover(nullptr); }

Cover Cover::plan(Canvas const& chart, Fonts& fonts, ChartItems const& items) {
    if (!labels_are_sure(fonts)) return everything();
    return Cover(std::make_unique<CoverPlan>(chart, fonts, items));
}

bool Cover::pays(ChartItems const& items) {
    // Below this many marks and segments, drawing them all costs less than the plan's own start.
    constexpr std::size_t least_paying = 256;
    return items.mark_estimate() >= least_paying;
}

bool Cover::shows(ChartItem const&, std::uint64_t time) { return !m_plan || m_plan->shows(time); }

LabelCover Cover::label(ChartItem const& item, std::uint64_t time) {
    if (!m_plan) return {};
    return m_plan->label(item, time);
}

}  // namespace picture
