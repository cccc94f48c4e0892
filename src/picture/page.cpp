/*
 * Works out the picture's height from its number of text lines, refusing what a PNG cannot hold.
 */
#include "picture/page.h"

#include <string>

namespace picture {

common::Result<std::uint32_t> canvas_height(std::size_t text_lines) {
    constexpr std::uint32_t base = chart_region_rows + text_region_base_rows;
    // Dividing first avoids overflow for a huge text_lines: 53687068 lines are the most, giving
    // 2147483620 rows.
    constexpr std::size_t max_lines = (max_picture_height - base) / loop_list_pitch;
    if (text_lines > max_lines)
        return common::Error{"a picture of " + std::to_string(text_lines) + " lines of loop list text is too tall: " +
                             "a PNG holds at most " + std::to_string(max_picture_height) + " rows, " +
                             std::to_string(max_lines) + " lines"};
    return static_cast<std::uint32_t>(base + loop_list_pitch * text_lines);
}

}  // namespace picture
