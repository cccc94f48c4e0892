#include "picture/chart/cover_plan.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "common/id_text.h"
#include "picture/chart/cover_mask.h"
#include "picture/paint/shapes.h"

namespace picture {

namespace {

// A kept run takes 32 bytes, and a label of a few digits some hundred runs: the labels drawn most often
// are kept, up to this many runs in all.
constexpr std::size_t most_kept_runs = std::size_t{1} << 16;

// The two ends of a line, either way round, as one number: exact for pixels of the chart, whose rows
// and columns lie far below 2^16.
std::uint64_t pixel_pair(PixelPoint a, PixelPoint b) {
    auto const number = [](PixelPoint p) { return static_cast<std::uint32_t>(p.row) << 16 | static_cast<std::uint32_t>(p.column); };
    std::uint64_t const one = number(a);
    std::uint64_t const other = number(b);
    return one < other ? one << 32 | other : other << 32 | one;
}

}  // namespace

// The walk from the last item drawn back to the first, one step for each kind of item.
class CoverPlan::Walk {
public:
    Walk(CoverPlan& plan, Canvas const& chart, Fonts& fonts, ChartItems const& items, bool last_covers)
        : m_plan(plan), m_chart(chart), m_fonts(fonts), m_items(items), m_clip(clip_of(chart)),
          m_mask(m_clip, last_covers),
          m_disc_on(static_cast<std::size_t>(m_clip.end_row - m_clip.first_row) * static_cast<std::size_t>(m_clip.last_column + 1)),
          m_segment_from(items.path_length()) {}

    bool operator()(ChartItem const& item) {
        switch (item.kind) {
            case ItemKind::disc: disc(item); break;
            case ItemKind::segment: segment(item); break;
            case ItemKind::link: link(item); break;
            case ItemKind::label: label(item); break;
        }
        ++m_place;
        return true;
    }
    std::uint64_t places() const { return m_place; }
    CoverMask const& mask() const { return m_mask; }

private:
    // An opaque item shows where it adds to the mask.
    template <class Spans>
    void opaque(Spans&& spans) {
        bool any = false;
        spans([&](Span const& span) {
            any |= m_mask.add(span, m_place);
            return true;
        });
        if (any) m_plan.m_shown.push(m_place);
    }

    // Every disc has the one radius: one on a pixel a later disc has taken is covered whole.
    void disc(ChartItem const& item) {
        std::vector<bool>::reference taken =
            m_disc_on[static_cast<std::size_t>(item.at.row - m_clip.first_row) * static_cast<std::size_t>(m_clip.last_column + 1) +
                      static_cast<std::size_t>(item.at.column)];
        if (!taken) opaque([&](auto const& visit) { disc_spans(item.at, disc_radius, m_clip, visit); });
        taken = true;
    }

    // The segment that closes a loop is the only one between its ids, and a line that long is rarely
    // hidden whole: it is drawn, and left out of the mask, which may hold less than what covers. Every
    // segment from one place of the path is the same band, whose last drawing is the first met.
    void segment(ChartItem const& item) {
        m_joined.insert(pixel_pair(item.at, item.to));
        if (item.path_place == ChartItem::closing) {
            m_plan.m_shown.push(m_place);
            return;
        }
        if (m_segment_from[item.path_place]) return;
        m_segment_from[item.path_place] = true;
        opaque([&](auto const& visit) { band_spans(item.at, item.to, segment_width, m_clip, visit); });
    }

    // Nothing but other links lies under a link, and few of them hide one whole: it is only tested. A
    // segment between the same pixels covers it, with the discs on its ends, unless rounding makes it
    // stray; otherwise a link that shows most often shows at its middle.
    void link(ChartItem const& item) {
        if (m_joined.contains(pixel_pair(item.at, item.to)) &&
            band_covered(item.at, item.to, link_width, segment_width, disc_radius))
            return;
        PixelPoint const middle{(item.at.column + item.to.column) / 2, (item.at.row + item.to.row) / 2};
        bool const covered = m_mask.covers({middle.row, middle.column, middle.column}) &&
                             band_spans(item.at, item.to, link_width, m_clip, [&](Span const& span) { return m_mask.covers(span); });
        if (!covered) m_plan.m_shown.push(m_place);
    }

    // Of a label drawn once, only what lies within its pixels that no later item covers shows: the box
    // around them is kept. Those drawn again and again are only counted here.
    void label(ChartItem const& item) {
        std::uint32_t const slot = m_plan.m_label_of_node[item.node];
        if (slot != single) {
            RepeatedLabel& repeated = m_plan.m_repeated[slot];
            if (repeated.draws++ == 0) repeated.last_drawn = m_place;
            return;
        }
        char digits[common::id_digits];
        common::Result<PixelBox> const reach = text_reach(m_chart, m_fonts, common::id_text(m_items.id(item.node), digits),
                                                          label_style, label_size, label_at(item.at));
        PixelBox shows = reach.ok() ? PixelBox{} : every_pixel;
        for (std::int64_t row = reach.ok() ? reach.value().top : 0; reach.ok() && row <= reach.value().bottom; ++row) {
            std::int64_t first = 0;
            std::int64_t last = 0;
            if (!m_mask.uncovered({row, reach.value().left, reach.value().right}, first, last)) continue;
            shows = shows.empty() ? PixelBox{first, row, last, row}
                                  : PixelBox{std::min(shows.left, first), shows.top, std::max(shows.right, last), row};
        }
        if (shows.empty()) return;
        m_plan.m_shown.push(m_place);
        auto const narrow = [](std::int64_t value) { return static_cast<std::int16_t>(value); };
        m_plan.m_label_within.push_back({narrow(shows.left), narrow(shows.top), narrow(shows.right), narrow(shows.bottom)});
    }

    CoverPlan& m_plan;
    Canvas const& m_chart;
    Fonts& m_fonts;
    ChartItems const& m_items;
    Clip m_clip;
    CoverMask m_mask;
    std::vector<bool> m_disc_on;       // by pixel: a disc there is in the mask
    std::vector<bool> m_segment_from;  // by place in the path: its segment is in the mask
    std::unordered_set<std::uint64_t> m_joined;  // the ends of every segment, as pixel_pair gives them
    std::uint64_t m_place = 0;         // of the item walked, from the last drawn back
};

CoverPlan::CoverPlan(Canvas const& chart, Fonts& fonts, ChartItems const& items) {
    m_label_of_node.assign(items.node_count(), single);
    std::vector<std::uint32_t> again;  // the nodes whose labels are drawn again and again
    for (std::uint32_t node = 0; node < items.node_count(); ++node)
        if (items.marked_again(node)) {
            m_label_of_node[node] = static_cast<std::uint32_t>(again.size());
            again.push_back(node);
        }
    m_repeated.resize(again.size());

    Walk walk(*this, chart, fonts, items, !again.empty());
    items.each(Order::reverse, walk);
    m_items = walk.places();
    m_next_within = m_label_within.size();

    // The labels drawn most often first, as far as their runs fit.
    std::vector<std::uint32_t> by_draws(again.size());
    std::iota(by_draws.begin(), by_draws.end(), 0);
    std::stable_sort(by_draws.begin(), by_draws.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return m_repeated[a].draws > m_repeated[b].draws; });
    std::size_t kept = 0;
    for (std::uint32_t const slot : by_draws) {
        RepeatedLabel& repeated = m_repeated[slot];
        if (repeated.draws < 2) break;  // drawn once, a label costs no more than its runs
        std::optional<std::vector<TextRun>> runs = label_runs(chart, fonts, items, again[slot], walk.mask(), repeated);
        if (!runs) continue;
        kept += runs->size();
        if (kept > most_kept_runs) break;
        repeated.runs = std::move(runs);
    }
}

CoverPlan::~CoverPlan() = default;

// Each glyph row of the label, cut where the last item covering its pixels changes: a part shows from just
// after that item, and one that shows no more after the label's last drawing is left out. Ordered by when
// they show: a pixel's parts all show from one time, so those on one pixel stay in their order.
std::optional<std::vector<TextRun>> CoverPlan::label_runs(Canvas const& chart, Fonts& fonts, ChartItems const& items,
                                                          std::uint32_t node, CoverMask const& mask,
                                                          RepeatedLabel const& repeated) const {
    char digits[common::id_digits];
    common::Result<std::vector<TextRun>> runs = text_runs(chart, fonts, common::id_text(items.id(node), digits),
                                                          label_style, label_size, label_at(items.pixel(node)));
    if (!runs.ok()) return std::nullopt;
    auto const shows_from = [&](std::int64_t row, std::int64_t column) -> std::uint64_t {
        std::uint64_t place = 0;
        return mask.last_cover(row, column, place) ? m_items - place : 0;  // counted forwards
    };
    std::uint64_t const last_time = m_items - 1 - repeated.last_drawn;
    std::vector<TextRun> parts;
    for (TextRun const& run : runs.value()) {
        for (std::int32_t first = run.first; first < run.end;) {
            std::uint64_t const from = shows_from(run.row, first);
            std::int32_t end = first + 1;
            while (end < run.end && shows_from(run.row, end) == from) ++end;
            if (from <= last_time) {
                auto const skipped = static_cast<std::uint32_t>(first - run.first) * 3;
                std::uint32_t const bytes = end == run.end ? run.bytes - skipped : static_cast<std::uint32_t>(end - first) * 3;
                parts.push_back({run.row, first, end, bytes, run.weights + skipped, from});
            }
            first = end;
        }
    }
    std::stable_sort(parts.begin(), parts.end(), [](TextRun const& a, TextRun const& b) { return a.shows_from < b.shows_from; });
    return parts;
}

bool CoverPlan::shows(std::uint64_t time) { return m_shown.take(m_items - 1 - time); }

LabelCover CoverPlan::label(ChartItem const& item, std::uint64_t time) {
    std::uint32_t const slot = m_label_of_node[item.node];
    if (slot == single) {
        if (!shows(time)) return {LabelCover::Draw::nothing, {}, {}};
        Window const within = m_label_within[--m_next_within];
        return {LabelCover::Draw::within, PixelBox{within.left, within.top, within.right, within.bottom}, {}};
    }
    std::optional<std::vector<TextRun>> const& runs = m_repeated[slot].runs;
    if (!runs) return {};
    return {LabelCover::Draw::runs, every_pixel, *runs};
}

void Places::push(std::uint64_t place) {
    std::uint64_t const gap = place - m_last;  // the first from 0
    if (gap < wide) {
        m_gaps.push_back(static_cast<std::uint8_t>(gap));
    } else {
        for (int byte = 0; byte < 8; ++byte) m_gaps.push_back(static_cast<std::uint8_t>(gap >> (8 * byte)));
        m_gaps.push_back(wide);
    }
    m_last = place;
    ++m_count;
}

bool Places::take(std::uint64_t place) {
    // Read from the end: a gap's byte, or the marker after the eight bytes of a wide one.
    auto const step_back = [&] {
        std::uint8_t const last = m_gaps.back();
        m_gaps.pop_back();
        std::uint64_t gap = last;
        if (last == wide) {
            gap = 0;
            for (int byte = 7; byte >= 0; --byte) {
                gap |= std::uint64_t{m_gaps.back()} << (8 * byte);
                m_gaps.pop_back();
            }
        }
        m_last -= gap;
        --m_count;
    };
    while (m_count > 0 && m_last > place) step_back();
    if (m_count == 0 || m_last != place) return false;
    step_back();
    return true;
}

}  // namespace picture
