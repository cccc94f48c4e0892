#pragma once
// The chart frame, which turns a chart point into a canvas pixel of the chart region.

#include "picture/paint/geometry.h"

namespace picture {

// Chart coordinates: both axes run from 0 to 800, y grows upward.
struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(ChartPoint const&) const = default;
};

// Every pixel drawn through the chart frame lies in the plotting rectangle, columns and rows 10..790.
inline constexpr int plot_first = 10;
inline constexpr int plot_last = 790;

// The chart frame: x 0..800 onto columns 10..789, y 0..800 onto rows 789..10, then clamped to the
// plotting rectangle. Any double is accepted, infinities and NaN included.
PixelPoint chart_to_pixel(ChartPoint chart_pt);

}  // namespace picture
