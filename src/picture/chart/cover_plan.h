#pragma once
// The plan behind Cover. Internal to the chart.
//
// The chart's items are walked from the last drawn to the first over a mask of the chart pixels that the
// lines and discs already walked cover, for they are opaque. One whose every pixel lies under the mask
// shows nowhere and is left out; one that shows adds its pixels to the mask. A disc on a pixel a later
// disc has taken, or a band from a place of the path a later segment has taken, is covered without a
// look at its rows. A label drawn once keeps the box of its pixels outside the mask, and is left out
// when there are none. The labels of nodes marked again and again are kept as runs of glyph rows, each
// showing from just after the last opaque item over its pixels, which the mask notes as it grows.
// Drawing then walks the items forwards and draws only what shows, so blends see what lies under them.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "picture/chart/items.h"
#include "picture/chart/label_cover.h"
#include "picture/paint/canvas.h"
#include "picture/text/fonts.h"
#include "picture/text/text.h"

namespace picture {

class CoverMask;  // cover_mask.h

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
    std::uint64_t m_last = 0;  // the place last pushed, then the next to take
    std::size_t m_count = 0;   // places not yet taken
};

class CoverPlan {
public:
    CoverPlan(Canvas const& chart, Fonts& fonts, ChartItems const& items);
    ~CoverPlan();

    bool shows(std::uint64_t time);
    LabelCover label(ChartItem const& item, std::uint64_t time);

private:
    class Walk;
    static constexpr std::uint32_t single = UINT32_MAX;  // a label drawn once

    struct RepeatedLabel {
        std::uint64_t draws = 0;
        std::uint64_t last_drawn = 0;  // its place, from the last item back
        std::optional<std::vector<TextRun>> runs;  // unless they were not kept: then it is drawn whole
    };
    std::optional<std::vector<TextRun>> label_runs(Canvas const& chart, Fonts& fonts, ChartItems const& items,
                                                   std::uint32_t node, CoverMask const& mask,
                                                   RepeatedLabel const& repeated) const;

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
    // By node: its place in m_repeated, or single.
    std::vector<std::uint32_t> m_label_of_node;
    std::vector<RepeatedLabel> m_repeated;
};

}  // namespace picture
