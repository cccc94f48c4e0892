#pragma once
// The plan behind Cover. Internal to the chart.
//
// The chart's items are walked from the last drawn to the first, over a mask of the chart pixels that
// the opaque items already passed (lines and discs) cover. An opaque item whose every pixel lies under
// the mask shows nowhere, and is left out; one that shows adds its pixels to the mask. The same band from
// one place of the path, or a disc on the same pixel, is found covered without a look at its rows. A
// label drawn once is left out when its reach lies under the mask. The labels of nodes marked again and
// again are kept as runs of glyph rows, each with the first time from which it shows: after the last
// opaque item that covers any of its pixels, which the walk notes per pixel as it adds them to the mask.
// Drawing then walks the items forwards and draws only what shows, so blends still see what lies under them.

#include <cstdint>
#include <memory>
#include <vector>

#include "picture/chart/items.h"
#include "picture/chart/label_cover.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"
#include "picture/text/text.h"

namespace picture {

// Places in ascending order, pushed by the walk from the last item back and taken by drawing from the
// last pushed down, kept as the gaps between them: a byte each where it fits, so that a million items
// that show take a megabyte, not eight.
class Places {
public:
    void push(std::uint64_t place);
    // Whether place is the next to take, which is taken; the places above it are passed over.
    bool take(std::uint64_t place);

private:
    static constexpr std::uint8_t wide = 255;  // marks a gap held in the eight bytes before it
    std::vector<std::uint8_t> m_gaps;
    std::uint64_t m_last = 0;       // the place last pushed, then the next to take
    std::size_t m_count = 0;        // places not yet taken
};

class CoverPlan {
public:
    CoverPlan(Canvas const& chart, Fonts& fonts, ChartItems const& items);

    bool shows(std::uint64_t time);
    LabelCover label(ChartItem const& item, std::uint64_t time);

private:
    static constexpr std::uint32_t single = UINT32_MAX;  // a label drawn once

    std::uint64_t m_items = 0;
    // The places, counted from the last item back, of the lines, discs and once-drawn labels that show;
    // drawing, which counts forwards, meets them from the last.
    Places m_shown;
    // Of each once-drawn label that shows, in the same order, the box of its pixels that show.
    struct Window {
        std::int16_t left, top, right, bottom;  // chart pixels, far inside 16 bits
    };
    std::vector<Window> m_label_within;
    std::size_t m_next_within = 0;
    // By node: the runs of a label drawn again and again, or single.
    std::vector<std::uint32_t> m_label_of_node;
    // Per label drawn again and again, its runs, unless they were not kept: then it is drawn whole.
    struct LabelRuns {
        bool kept = false;
        std::vector<TextRun> runs;
    };
    std::vector<LabelRuns> m_label_runs;
};

}  // namespace picture
