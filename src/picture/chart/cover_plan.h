#pragma once
// The plan behind Cover. Internal to the chart.
//
// The chart's items are walked from the last drawn to the first over a mask of the chart pixels that the
// lines and discs already walked cover, for they are opaque. One whose every pixel lies under the mask
// shows nowhere and is left out; one that shows adds its pixels to the mask. A disc on a pixel a later
// disc has taken, or a band from an index of the path a later segment has taken, is covered without a
// look at its rows. A label drawn once keeps the box of its pixels outside the mask, and is left out
// when there are none. The labels of nodes marked again and again are kept as runs of glyph rows, each
// showing from just after the last opaque item over its pixels, which the mask notes as it grows.
// What the walk finds is kept by the time of each item, where drawing, forwards, looks it up.

#include <cstdint>
#include <span>
#include <vector>

#include "common/pages.h"
#include "picture/chart/items.h"
#include "picture/chart/node_set.h"
#include "picture/chart/label.h"
#include "picture/paint/canvas.h"
#include "picture/paint/geometry.h"
#include "picture/text/fonts.h"
#include "picture/text/text.h"

namespace picture {

class CoverMask;  // cover_mask.h

class CoverPlan {
public:
    // Whether a plan can be made for the items on that canvas: the canvas fits the plan's 16-bit boxes, and
    // holds every pixel of every node, where the items' discs, labels and lines' ends lie, and so every
    // pixel that the plan's rasters and mask are asked of. Made for a chart that fits, and only then.
    static bool fits(Canvas const& chart, ChartItems const& items);
    // last_covers: room for CoverMask::last_cover_entries(chart.box()) entries, which the plan uses while
    // it is made, and keeps none of.
    CoverPlan(Canvas const& chart, Fonts& fonts, ChartItems const& items, std::span<std::uint16_t> last_covers);
    ~CoverPlan();

    bool shows(std::uint64_t time) const { return m_shows[time]; }
    LabelCover label(Label const& label, std::uint64_t time) const;

private:
    class BackwardWalk;
    static constexpr std::uint32_t not_kept = UINT32_MAX;

    // The label of a node marked again and again; its runs are m_kept[kept], unless they were not kept
    // and it is drawn whole.
    struct RepeatedLabel {
        std::uint64_t draws = 0;
        std::uint64_t last_drawn = 0;  // the time of its last drawing
        std::uint32_t kept = not_kept;
    };
    // The glyph runs of a label cut where the last item over their pixels changes, in the order they
    // start to show, and when each does.
    struct KeptRuns {
        std::vector<GlyphRun> runs;
        std::vector<std::uint64_t> shows_from;
    };
    // Keeps the runs of the label that show after some time, if they fit; false when they do not.
    bool keep_runs(Canvas const& chart, Fonts& fonts, ChartItems const& items, std::uint32_t node,
                   CoverMask const& mask, RepeatedLabel& label);

    std::vector<bool> m_shows;  // by time: whether the line or disc drawn then shows
    // By node, of a label drawn once: the box of its pixels that show, empty where none do; not_walked
    // until the walk meets it.
    static constexpr BasicBox<std::int16_t> not_walked{0, 0, -1, -1};
    common::PageVector<BasicBox<std::int16_t>> m_label_within;
    NodeSet m_drawn_again;                 // the nodes whose labels are drawn again and again
    std::vector<RepeatedLabel> m_repeated;  // their labels, by their rank in m_drawn_again
    std::vector<KeptRuns> m_kept;
    std::size_t m_kept_runs = 0;  // in all
};

}  // namespace picture
