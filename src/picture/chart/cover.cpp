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
    // A plan costs the rows of every mark on a pixel of its own and pays where marks fall on marks: it
    // pays from about three marks a pixel, and not for a few hundred marks, which draw in less time than
    // it takes to start (bench/README.md).
    constexpr std::size_t least_marks = 256;
    constexpr std::size_t marks_a_pixel = 3;
    std::size_t const marks = items.mark_estimate();
    return marks >= least_marks && marks >= marks_a_pixel * items.node_pixels();
}

bool Cover::shows(ChartItem const&, std::uint64_t time) { return !m_plan || m_plan->shows(time); }

LabelCover Cover::label(ChartItem const& item, std::uint64_t time) {
    if (!m_plan) return {};
    return m_plan->label(item, time);
}

}  // namespace picture
