#include "png_index/unfilter.h"

#include <cstdlib>

#include "common/verify.h"

namespace png_index {
namespace {

// The neighbour among left, above and upper left that is nearest to left + above - upper left, ties
// going in that order.
std::uint8_t paeth(int left, int above, int upper_left) {
    int const estimate = left + above - upper_left;
    int const to_left = std::abs(estimate - left);
    int const to_above = std::abs(estimate - above);
    int const to_upper_left = std::abs(estimate - upper_left);
    if (to_left <= to_above && to_left <= to_upper_left) return static_cast<std::uint8_t>(left);
    if (to_above <= to_upper_left) return static_cast<std::uint8_t>(above);
    return static_cast<std::uint8_t>(upper_left);
}

}  // namespace

void unfilter_row(std::uint8_t filter_type, std::span<std::uint8_t> row, std::span<std::uint8_t const> above) {
    VERIFY(filter_type < filter_types && above.size() == row.size());
    std::size_t const n = row.size();
    std::size_t const first = n < bytes_per_pixel ? n : bytes_per_pixel;  // the bytes with no pixel on their left
    switch (filter_type) {
    case 0:
        return;
    case 1:  // sub: the byte of the pixel on the left
        for (std::size_t i = bytes_per_pixel; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bytes_per_pixel]);
        return;
    case 2:  // up: the byte above
        for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        return;
    case 3:  // average of left and above, rounded down
        for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
        for (std::size_t i = bytes_per_pixel; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bytes_per_pixel] + above[i]) >> 1));
        return;
    case 4:  // Paeth: left, above or upper left, whichever is nearest to the gradient through them
        for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        for (std::size_t i = bytes_per_pixel; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(
                row[i] + paeth(row[i - bytes_per_pixel], above[i], above[i - bytes_per_pixel]));
        return;
    }
}

}  // namespace png_index
