#pragma once
// The five row filters of a PNG, undone: what turns the inflated image data back into pixels.

#include <cstddef>
#include <cstdint>
#include <span>

namespace png_index {

// Red, green and blue, a byte each: the only pixel format shown, so each filter looks back 3 bytes.
inline constexpr std::size_t bytes_per_pixel = 3;

// The filter types a row may start with: 0 to 4, none, sub, up, average and Paeth.
inline constexpr std::uint8_t filter_types = 5;

// Whether a row filtered so reads the row above it: a row of another type can be rebuilt alone.
inline bool reads_row_above(std::uint8_t filter_type) {
    return filter_type >= 2;
}

// Undoes the filter of one row in place. `above` is the row before it, already rebuilt, as many bytes
// as the row; for the first row of the picture it is all zeros. The type must be below filter_types.
void unfilter_row(std::uint8_t filter_type, std::span<std::uint8_t> row, std::span<std::uint8_t const> above);

}  // namespace png_index
