#include "picture/chart/cover_plan.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "common/pages.h"
#include "common/id_text.h"
#include "picture/paint/shapes.h"

namespace picture {

namespace {

// A kept run takes 32 bytes, and a label of a few digits some hundred runs: the labels drawn most often
// are kept, up to this many runs in all.
constexpr std::size_t most_kept_runs = std::size_t{1} << 16;

// A bit per pixel of the chart: set where an opaque item already walked covers it.
class PixelMask {
public:
    explicit PixelMask(Clip clip)
        : m_first_row(clip.first_row),
          m_words_per_row(static_cast<std::size_t>(clip.last_column) / 64 + 1),
          m_words(static_cast<std::size_t>(clip.end_row - clip.first_row) * m_words_per_row, 0) {}

    bool covers(Span const& span) const {
        return each_word(span, [](std::uint64_t word, std::uint64_t bits) { return (word & bits) == bits; });
    }
    // The first and last pixels of the span that are not covered; false when it is covered whole.
    bool uncovered(Span const& span, std::int64_t& first, std::int64_t& last) const {
        first = -1;
        each_word(span, [&, base = span.first / 64 * 64](std::uint64_t word, std::uint64_t bits) mutable {
            std::uint64_t const open = bits & ~word;
            if (open != 0) {
                if (first < 0) first = base + std::countr_zero(open);
                last = base + 63 - std::countl_zero(open);
            }
            base += 64;
            return true;
        });
        return first >= 0;
    }
    // Covers the span; calls fresh(row, first, last) for each run of pixels it covers anew, and tells
    // whether there was one.
    template <class Fresh>
    bool add(Span const& span, Fresh&& fresh) {
        bool any = false;
        std::uint64_t* const row = row_words(span.row);
        for (std::int64_t base = span.first / 64 * 64; base <= span.last; base += 64) {
            std::uint64_t& word = row[base / 64];
            std::uint64_t fresh_bits = bits_of(span, base) & ~word;
            word |= fresh_bits;
            while (fresh_bits != 0) {
                int const low = std::countr_zero(fresh_bits);
                int const length = std::countr_one(fresh_bits >> low);
                fresh(span.row, base + low, base + low + length - 1);
                fresh_bits &= length == 64 ? 0 : ~(((std::uint64_t{1} << length) - 1) << low);
                any = true;
            }
        }
        return any;
    }

private:
    // The bits of the span's columns within the word of columns [base, base + 64).
    static std::uint64_t bits_of(Span const& span, std::int64_t base) {
        std::int64_t const low = std::max(span.first, base) - base;
        std::int64_t const high = std::min(span.last, base + 63) - base;
        std::uint64_t const up_to_high = high == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1;
        return up_to_high & ~((std::uint64_t{1} << low) - 1);
    }
    template <class Test>
    bool each_word(Span const& span, Test&& test) const {
        std::uint64_t const* const row = const_cast<PixelMask*>(this)->row_words(span.row);
        for (std::int64_t base = span.first / 64 * 64; base <= span.last; base += 64)
            if (!test(row[base / 64], bits_of(span, base))) return false;
        return true;
    }
    std::uint64_t* row_words(std::int64_t row) {
        return m_words.data() + static_cast<std::size_t>(row - m_first_row) * m_words_per_row;
    }

    std::int64_t m_first_row;
    std::size_t m_words_per_row;
    std::vector<std::uint64_t> m_words;
};

// The two ends of a line, either way round, as one number: exact for pixels of the chart, whose rows
// and columns lie far below 2^16.
std::uint64_t pixel_pair(PixelPoint a, PixelPoint b) {
    auto const number = [](PixelPoint p) { return static_cast<std::uint32_t>(p.row) << 16 | static_cast<std::uint32_t>(p.column); };
    std::uint64_t const one = number(a);
    std::uint64_t const other = number(b);
    return one < other ? one << 32 | other : other << 32 | one;
}

}  // namespace

CoverPlan::CoverPlan(Canvas const& chart, Fonts& fonts, ChartItems const& items) {
    Clip const clip = clip_of(chart);
    std::size_t const columns = static_cast<std::size_t>(clip.last_column) + 1;
    PixelMask mask(clip);

    // The labels drawn again and again get a place of their own.
    m_label_of_node.assign(items.node_count(), single);
    std::vector<std::uint32_t> again;  // their nodes
    for (std::uint32_t node = 0; node < items.node_count(); ++node)
        if (items.marked_again(node)) {
            m_label_of_node[node] = static_cast<std::uint32_t>(again.size());
            again.push_back(node);
        }
    std::vector<std::uint64_t> draws(again.size(), 0);
    std::vector<std::uint64_t> last_drawn(again.size(), 0);  // counted from the end

    // Which opaque item last covers each pixel, as its place in `covers`, from 1; 0 for none, and
    // unknown_cover past what 16 bits count, which the labels then take for none, blending what may not
    // show. Only the labels drawn again and again read it.
    constexpr std::uint16_t unknown_cover = UINT16_MAX;
    common::PageBuffer raster;
    std::uint16_t* last_cover = nullptr;
    if (!again.empty()) {
        raster = common::allocate_pages(columns * static_cast<std::size_t>(clip.end_row - clip.first_row) * sizeof(std::uint16_t));
        if (!raster) throw std::bad_alloc();
        last_cover = reinterpret_cast<std::uint16_t*>(raster.get());
    }
    std::vector<std::uint64_t> covers;  // the place, from the end, of each item that covered pixels anew

    std::vector<bool> disc_on(columns * static_cast<std::size_t>(clip.end_row - clip.first_row), false);
    std::vector<bool> segment_from(items.path_length(), false);
    std::unordered_set<std::uint64_t> joined;  // the ends of the segments, as pixel_pair gives them
    std::uint64_t place = 0;  // from the end
    // Covers a span, noting the pixels it covers anew, and tells whether there were any.
    auto const cover = [&](Span const& span) {
        return mask.add(span, [&](std::int64_t row, std::int64_t first, std::int64_t last) {
            if (!last_cover) return;
            if (covers.empty() || covers.back() != place) covers.push_back(place);
            std::uint16_t* const at = last_cover + static_cast<std::size_t>(row - clip.first_row) * columns;
            std::fill(at + first, at + last + 1, static_cast<std::uint16_t>(std::min<std::size_t>(covers.size(), unknown_cover)));
        });
    };
    bool any = false;
    auto const cover_all = [&](Span const& span) {
        any |= cover(span);
        return true;
    };
    auto const covered = [&](Span const& span) { return mask.covers(span); };
    char digits[common::id_digits];
    items.each(Order::reverse, [&](ChartItem const& item) {
        switch (item.kind) {
            case ItemKind::disc: {
                std::size_t const pixel = static_cast<std::size_t>(item.at.row - clip.first_row) * columns +
                                          static_cast<std::size_t>(item.at.column);
                any = false;
                if (!disc_on[pixel]) disc_spans(item.at, disc_radius, clip, cover_all);
                if (any) m_shown.push(place);
                disc_on[pixel] = true;
                break;
            }
            case ItemKind::segment:
                // The segment that closes a loop is the only one between its ids, and a line that long is
                // rarely hidden whole: it is drawn, and left out of the mask, which may hold less than
                // what covers. Every segment from one place of the path is the same band: it is the
                // first met that is added.
                if (item.path_place == ChartItem::closing) {
                    m_shown.push(place);
                    joined.insert(pixel_pair(item.at, item.to));
                } else if (!segment_from[item.path_place]) {
                    any = false;
                    band_spans(item.at, item.to, segment_width, clip, cover_all);
                    if (any) m_shown.push(place);
                    segment_from[item.path_place] = true;
                    joined.insert(pixel_pair(item.at, item.to));
                }
                break;
            case ItemKind::link: {
                // Nothing but other links lies under a link, and few of them hide one whole: it is only
                // tested. A segment between the same pixels covers it, with the discs on its ends, unless
                // rounding makes it stray; otherwise it most often shows at its middle.
                if (joined.contains(pixel_pair(item.at, item.to)) &&
                    band_covered(item.at, item.to, link_width, segment_width, disc_radius))
                    break;
                PixelPoint const middle{(item.at.column + item.to.column) / 2, (item.at.row + item.to.row) / 2};
                if (!mask.covers({middle.row, middle.column, middle.column}) ||
                    !band_spans(item.at, item.to, link_width, clip, covered))
                    m_shown.push(place);
                break;
            }
            case ItemKind::label: {
                std::uint32_t const slot = m_label_of_node[item.node];
                if (slot != single) {
                    if (draws[slot]++ == 0) last_drawn[slot] = place;
                    break;
                }
                // Of a label drawn once, only what lies within its pixels that are not covered shows.
                std::string_view const text = common::id_text(items.id(item.node), digits);
                common::Result<PixelBox> const reach = text_reach(chart, fonts, text, label_style, label_size, label_at(item.at));
                PixelBox shows = reach.ok() ? PixelBox{} : every_pixel;
                for (std::int64_t row = reach.ok() ? reach.value().top : 0; reach.ok() && row <= reach.value().bottom; ++row) {
                    std::int64_t first = 0;
                    std::int64_t last = 0;
                    if (!mask.uncovered({row, reach.value().left, reach.value().right}, first, last)) continue;
                    shows = shows.empty() ? PixelBox{first, row, last, row}
                                          : PixelBox{std::min(shows.left, first), shows.top, std::max(shows.right, last), row};
                }
                if (!shows.empty()) {
                    m_shown.push(place);
                    auto const narrow = [](std::int64_t value) { return static_cast<std::int16_t>(value); };
                    m_label_within.push_back({narrow(shows.left), narrow(shows.top), narrow(shows.right), narrow(shows.bottom)});
                }
                break;
            }
        }
        ++place;
        return true;
    });
    m_items = place;
    m_next_within = m_label_within.size();

    // The labels drawn most often first, as far as their runs fit. A run shows from just after the last
    // opaque item on any of its pixels; pixels alike are kept together, and what shows no more after the
    // label's last drawing is left out.
    std::vector<std::uint32_t> by_draws(again.size());
    std::iota(by_draws.begin(), by_draws.end(), 0);
    std::stable_sort(by_draws.begin(), by_draws.end(), [&](std::uint32_t a, std::uint32_t b) { return draws[a] > draws[b]; });
    m_label_runs.resize(again.size());
    std::size_t kept = 0;
    auto const shows_from = [&](std::int64_t row, std::int64_t column) -> std::uint64_t {
        std::uint16_t const cover = last_cover[static_cast<std::size_t>(row - clip.first_row) * columns + static_cast<std::size_t>(column)];
        if (cover == 0 || cover == unknown_cover) return 0;
        return m_items - covers[cover - 1];  // just after that item, counted forwards
    };
    for (std::uint32_t const slot : by_draws) {
        if (draws[slot] < 2) break;  // drawn once, a label costs no more than its runs
        std::uint32_t const node = again[slot];
        std::string_view const text = common::id_text(items.id(node), digits);
        common::Result<std::vector<TextRun>> runs = text_runs(chart, fonts, text, label_style, label_size, label_at(items.pixel(node)));
        if (!runs.ok()) continue;
        std::uint64_t const last_time = m_items - 1 - last_drawn[slot];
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
        // A pixel's parts all show from one time, so ordering them by it keeps those on one pixel in order.
        std::stable_sort(parts.begin(), parts.end(),
                         [](TextRun const& a, TextRun const& b) { return a.shows_from < b.shows_from; });
        kept += parts.size();
        if (kept > most_kept_runs) break;
        m_label_runs[slot] = LabelRuns{true, std::move(parts)};
    }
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

bool CoverPlan::shows(std::uint64_t time) { return m_shown.take(m_items - 1 - time); }

LabelCover CoverPlan::label(ChartItem const& item, std::uint64_t time) {
    std::uint32_t const slot = m_label_of_node[item.node];
    if (slot == single) {
        if (!shows(time)) return {LabelCover::Draw::nothing, {}, {}};
        Window const within = m_label_within[--m_next_within];
        return {LabelCover::Draw::within, PixelBox{within.left, within.top, within.right, within.bottom}, {}};
    }
    LabelRuns const& runs = m_label_runs[slot];
    if (!runs.kept) return {};
    return {LabelCover::Draw::runs, every_pixel, runs.runs};
}

}  // namespace picture
