#include "picture/chart/cover_plan.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_set>
#include <variant>

#include "common/verify.h"
#include "picture/chart/cover_mask.h"
#include "picture/chart/label.h"
#include "picture/chart/style.h"
#include "picture/paint/shapes.h"

namespace picture {

namespace {

// A kept run takes 48 bytes, and a label of a few digits some hundred runs: the labels drawn most often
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

BasicBox<std::int16_t> narrowed(PixelBox const& box) {
    auto const narrow = [](std::int64_t value) { return static_cast<std::int16_t>(value); };
    return {narrow(box.left), narrow(box.top), narrow(box.right), narrow(box.bottom)};
}

// By index in the path, whether the band from it is in the mask yet. A release needs a bit an index;
// a checked build keeps each band's ends, to check that every segment from one index is the same band.
class BandMarks {
public:
    explicit BandMarks(std::size_t indices) : m_marks(indices, unmarked) {}

    // Marks the band from the index, between the ends given; false where it was marked already.
    bool mark(std::size_t index, [[maybe_unused]] std::uint64_t ends) {
#ifdef APP_CHECKS
        std::uint64_t& marked = m_marks[index];
        if (marked != unmarked) {
            VERIFY(marked == ends);
            return false;
        }
        marked = ends;
#else
        if (m_marks[index]) return false;
        m_marks[index] = true;
#endif
        return true;
    }

private:
#ifdef APP_CHECKS
    static constexpr std::uint64_t unmarked = UINT64_MAX;  // no pixel_pair: rows and columns stay below 2^15
    std::vector<std::uint64_t> m_marks;
#else
    static constexpr bool unmarked = false;
    std::vector<bool> m_marks;
#endif
};

}  // namespace

// The walk from the last item drawn back to the first, one step for each kind of item.
class CoverPlan::BackwardWalk {
public:
    BackwardWalk(CoverPlan& plan, Canvas const& chart, Fonts& fonts, ChartItems const& items,
                 std::span<std::uint16_t> last_covers)
        : m_plan(plan), m_chart(chart), m_fonts(fonts), m_items(items), m_box(chart.box()),
          m_mask(m_box, last_covers),
          m_disc_on(static_cast<std::size_t>(m_box.height()) * static_cast<std::size_t>(m_box.right)),
          m_band_from(items.path_length()) {}

    bool operator()(ChartItem const& item, std::uint64_t time) {
        std::visit([&](auto const& each) { step(each, time); }, item);
        return true;
    }
    CoverMask const& mask() const { return m_mask; }

private:
    // An opaque item shows where it adds to the mask.
    template <class Spans>
    void opaque(Spans&& spans, std::uint64_t time) {
        bool any = false;
        spans([&](Span const& span) {
            any |= m_mask.add(span, time);
            return true;
        });
        if (any) m_plan.m_shows[time] = true;
    }

    // A disc has no radius of its own, every one is drawn at disc_radius: one on a pixel a later disc
    // has taken is covered whole.
    void step(Disc const& disc, std::uint64_t time) {
        VERIFY(m_box.contains(disc.centre));  // fits() saw to it
        std::vector<bool>::reference taken =
            m_disc_on[static_cast<std::size_t>(disc.centre.row - m_box.top) * static_cast<std::size_t>(m_box.right) +
                      static_cast<std::size_t>(disc.centre.column)];
        if (!taken) opaque([&](auto const& visit) { disc_spans(disc.centre, disc_radius, m_box, visit); }, time);
        taken = true;
    }

    // The segment that closes a loop is the only one between its ids, and a line that long is rarely
    // hidden whole: it is drawn, and left out of the mask, which may hold less than what covers. Every
    // segment from one index of the path is the same band, from the pixel of that index's id to the next
    // one's, whose last drawing is the first met.
    void step(Segment const& segment, std::uint64_t time) {
        std::uint64_t const ends = pixel_pair(segment.from, segment.to);
        m_joined.insert(ends);
        if (!segment.path_index) {
            m_plan.m_shows[time] = true;
            return;
        }
        if (!m_band_from.mark(*segment.path_index, ends)) return;
        opaque([&](auto const& visit) { band_spans(segment.from, segment.to, segment_width, m_box, visit); }, time);
    }

    // Nothing but other links lies under a link, and few of them hide one whole: it is only tested. A
    // segment between the same pixels covers it, with the discs on its ends, unless rounding makes it
    // stray; otherwise a link that shows most often shows at its middle.
    void step(Link const& link, std::uint64_t time) {
        if (m_joined.contains(pixel_pair(link.from, link.to)) &&
            band_covered(link.from, link.to, link_width, segment_width, disc_radius))
            return;
        PixelPoint const middle{(link.from.column + link.to.column) / 2, (link.from.row + link.to.row) / 2};
        bool const covered = m_mask.covers({middle.row, middle.column, middle.column + 1}) &&
                             band_spans(link.from, link.to, link_width, m_box, [&](Span const& span) { return m_mask.covers(span); });
        if (!covered) m_plan.m_shows[time] = true;
    }

    // Of a label drawn once, only what lies within its pixels that no later item covers shows: the box
    // around them is kept. Those drawn again and again are only counted here.
    void step(Label const& label, std::uint64_t time) {
        if (m_plan.m_drawn_again.contains(label.node)) {
            RepeatedLabel& repeated = m_plan.m_repeated[m_plan.m_drawn_again.rank(label.node)];
            if (repeated.draws++ == 0) repeated.last_drawn = time;
            return;
        }
        // Not marked again, so drawn this once: one box is kept for it.
        BasicBox<std::int16_t>& within = m_plan.m_label_within[label.node];
        VERIFY(within == not_walked);
        // A plan is made only where no label can fail; were one to, all of the chart would be its box,
        // and it would fail when drawn.
        common::Result<PixelBox> const reach = NodeLabel(m_items.id(label.node), label.node_pixel).reach(m_chart, m_fonts);
        within = narrowed(reach.ok() ? m_mask.uncovered(reach.value()) : m_box);
    }

    CoverPlan& m_plan;
    Canvas const& m_chart;
    Fonts& m_fonts;
    ChartItems const& m_items;
    PixelBox m_box;
    CoverMask m_mask;
    std::vector<bool> m_disc_on;             // by pixel: a disc there is in the mask
    BandMarks m_band_from;                   // by index in the path: its band is in the mask
    std::unordered_set<std::uint64_t> m_joined;  // the ends of every segment, as pixel_pair gives them
};

bool CoverPlan::fits(Canvas const& chart, ChartItems const& items) {
    PixelBox const box = chart.box();
    constexpr std::int64_t most = std::numeric_limits<std::int16_t>::max();
    PixelBox const nodes = items.node_box();
    return box.left >= 0 && box.top >= 0 && box.bottom <= most && box.right <= most && nodes.cut_to(box) == nodes;
}

CoverPlan::CoverPlan(Canvas const& chart, Fonts& fonts, ChartItems const& items, std::span<std::uint16_t> last_covers)
    : m_shows(items.count()) {
    VERIFY(fits(chart, items));
    common::assign_filled(m_label_within, items.node_count(), not_walked);
    std::vector<std::uint32_t> again;  // the nodes whose labels are drawn again and again, ascending
    for (std::uint32_t node = 0; node < items.node_count(); ++node)
        if (items.marked_again(node)) again.push_back(node);
    m_drawn_again = NodeSet(static_cast<std::uint32_t>(items.node_count()), again);
    m_repeated.resize(again.size());

    // The last item over each pixel is wanted only for the labels drawn again and again.
    BackwardWalk walk(*this, chart, fonts, items, again.empty() ? std::span<std::uint16_t>{} : last_covers);
    items.each(Order::reverse, walk);

    // The labels drawn most often first, as far as their runs fit.
    std::vector<std::uint32_t> by_draws(m_repeated.size());
    std::iota(by_draws.begin(), by_draws.end(), 0);
    std::stable_sort(by_draws.begin(), by_draws.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return m_repeated[a].draws > m_repeated[b].draws; });
    for (std::uint32_t const k : by_draws) {
        RepeatedLabel& label = m_repeated[k];
        if (label.draws < 2) break;  // drawn once, a label costs no more than its runs
        if (!keep_runs(chart, fonts, items, again[k], walk.mask(), label)) break;
    }
}

CoverPlan::~CoverPlan() = default;

// Each glyph run of the label, cut where the last item covering its pixels changes: a part shows from just
// after that item, and one that shows no more after the label's last drawing is left out. Ordered by when
// they show: a pixel's parts all show from one time, so those on one pixel stay in their order.
bool CoverPlan::keep_runs(Canvas const& chart, Fonts& fonts, ChartItems const& items, std::uint32_t node,
                          CoverMask const& mask, RepeatedLabel& label) {
    common::Result<std::vector<GlyphRun>> const runs = NodeLabel(items.id(node), items.pixel(node)).runs(chart, fonts);
    if (!runs.ok()) return true;  // drawn whole, where it fails
    auto const shows_from = [&](std::int64_t row, std::int64_t column) -> std::uint64_t {
        std::optional<std::uint64_t> const last = mask.last_cover({static_cast<int>(column), static_cast<int>(row)});
        return last ? *last + 1 : 0;
    };
    struct TimedRun {
        GlyphRun run;
        std::uint64_t shows_from;
    };
    std::vector<TimedRun> parts;
    for (GlyphRun const& run : runs.value()) {
        Span const& span = run.span;
        for (std::int64_t first = span.first; first < span.end;) {
            std::uint64_t const from = shows_from(span.row, first);
            std::int64_t end = first + 1;
            while (end < span.end && shows_from(span.row, end) == from) ++end;
            if (from <= label.last_drawn) {
                auto const skipped = static_cast<std::uint32_t>(static_cast<std::size_t>(first - span.first) * bytes_per_pixel);
                std::uint32_t const bytes = end == span.end ? run.bytes - skipped
                                                            : static_cast<std::uint32_t>(static_cast<std::size_t>(end - first) * bytes_per_pixel);
                parts.push_back({{{span.row, first, end}, bytes, run.weights + skipped}, from});
            }
            first = end;
        }
    }
    m_kept_runs += parts.size();
    if (m_kept_runs > most_kept_runs) return false;
    std::stable_sort(parts.begin(), parts.end(), [](TimedRun const& a, TimedRun const& b) { return a.shows_from < b.shows_from; });
    label.kept = static_cast<std::uint32_t>(m_kept.size());
    KeptRuns& kept = m_kept.emplace_back();
    kept.runs.reserve(parts.size());
    kept.shows_from.reserve(parts.size());
    for (TimedRun const& part : parts) {
        kept.runs.push_back(part.run);
        kept.shows_from.push_back(part.shows_from);
    }
    return true;
}

LabelCover CoverPlan::label(Label const& item, std::uint64_t time) const {
    if (!m_drawn_again.contains(item.node)) {
        BasicBox<std::int16_t> const box = m_label_within[item.node];
        VERIFY(box != not_walked);  // asked only of the labels the walk met
        if (box.empty()) return {LabelCover::Draw::nothing, {}, {}};
        return {LabelCover::Draw::within, {box.left, box.top, box.right, box.bottom}, {}};
    }
    RepeatedLabel const& label = m_repeated[m_drawn_again.rank(item.node)];
    if (label.kept == not_kept) return {};
    // Those that show by this time: the first ones, as they are ordered by when they start to.
    KeptRuns const& kept = m_kept[label.kept];
    auto const showing = std::upper_bound(kept.shows_from.begin(), kept.shows_from.end(), time);
    return {LabelCover::Draw::runs, every_pixel,
            std::span<GlyphRun const>(kept.runs).first(static_cast<std::size_t>(showing - kept.shows_from.begin()))};
}

}  // namespace picture
