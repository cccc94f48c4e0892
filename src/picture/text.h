#pragma once
// Text on the canvas: faces found through the system font lookup, rendered by FreeType.

#include <memory>
#include <string_view>

#include "common/result.h"
#include "picture/canvas.h"
#include "picture/font_lookup.h"

namespace picture {

inline constexpr Rgb text_colour{250, 249, 245};

// The faces of "sans-serif", looked up once per style on first use, and the caches of rendered glyphs.
// draw_image makes one and passes it down.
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
common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left);

}  // namespace picture
