#pragma once
// Text on the canvas: faces found through the system font lookup, rendered by FreeType.

#include <memory>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "picture/canvas.h"
#include "picture/font_lookup.h"

namespace picture {

inline constexpr Rgb text_colour{250, 249, 245};

// The faces of "sans-serif", both styles looked up together when text is first drawn, and the caches of
// rendered glyphs. draw_image makes one and passes it down. A failed lookup is kept: every later use of
// that style fails with the same message.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(Fonts const&) = delete;
    Fonts& operator=(Fonts const&) = delete;

    struct State;
    State& state() { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

// Draws UTF-8 text of the given size with its box's top-left corner on top_left; pixels off the
// canvas are dropped.
//
// The em is size / 1.24 pixels. Each character is rendered unhinted, in grey levels, into a cell of
// size x size pixels whose top row is top_left.row - floor(0.24 em) and whose left column is the pen
// truncated; the baseline is one em below the cell top. A character the face lacks is drawn as U+FFFD.
common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left);

// The box the text's top-left corner stands for: the advances and kernings scaled to the em, and the em,
// both truncated to whole pixels.
struct TextBox {
    int width = 0;
    int height = 0;
    bool operator==(TextBox const&) const = default;
};
common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size);

// The loop list text cut after every line feed, without the line feed nor a carriage return just before
// it; a last piece after the final line feed is a line only when it is not empty.
std::vector<std::string_view> loop_list_lines(std::string_view loop_list_text);

// Draws line k of the loop list text, normal style, size 30, at canvas (20, 830 + 40 k); stops at the
// first failure.
common::Status draw_loop_list_text(Canvas& canvas, Fonts& fonts, std::string_view loop_list_text);

}  // namespace picture
