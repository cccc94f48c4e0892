#pragma once
// Text on the canvas: faces found through the system font lookup, rendered by FreeType.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/text/font_lookup.h"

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

// A disc that something drawn later covers whole, so that what is drawn inside it now will not show.
struct HiddenDisc {
    PixelPoint centre;
    int radius = 0;
};

// Draws UTF-8 text of the given size with its box's top-left corner on top_left; pixels off the
// canvas are dropped. Pixels inside hidden, when given, may be left in any state: what is drawn there
// later covers them.
//
// The em is size / 1.24 pixels. Each character is rendered unhinted, in grey levels, into a cell of
// size x size pixels whose top row is top_left.row - floor(0.24 em) and whose left column is the pen
// truncated; the baseline is one em below the cell top. A character the face lacks is drawn as U+FFFD.
common::Status draw_text_at(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                            Rgb colour, PixelPoint top_left, HiddenDisc const* hidden = nullptr);

// A stretch of canvas bytes that drawing a text blends, and the weights it blends them by, which the glyph
// cache of the Fonts it was made with keeps. Something drawn later may cover the whole run until a given
// number of such covering shapes has been drawn; as text_runs makes it, nothing does.
struct TextRun {
    std::size_t offset = 0;  // of its first byte from the start of the canvas's rows
    std::size_t bytes = 0;
    std::int16_t const* weights = nullptr;
    std::size_t shows_from = 0;  // covering shapes drawn
};

// What draw_text_at would blend, as runs of bytes, for a text drawn again and again on one spot of a
// canvas that holds the same rows each time.
common::Result<std::vector<TextRun>> text_runs(Canvas const& canvas, Fonts& fonts, std::string_view text,
                                               FontStyle style, double size, PixelPoint top_left,
                                               HiddenDisc const* hidden = nullptr);

// Blends runs of a text of the given size toward colour in their order, as drawing the text does, but
// those that something drawn after it will cover: the runs that show from more covering shapes than have
// been drawn.
void blend_runs(Canvas& canvas, Fonts& fonts, std::span<TextRun const> runs, Rgb colour, double size,
                std::size_t drawn = 0);

// draw_text_at for rows that hold only the colour fill, in every column, wherever the text's glyph cells
// reach, as a band of rows just filled does: the same pixels and the same outcome, for the work of what
// shows. A glyph is copied as drawn over fill, and blended only where the text has painted before it.
// Once a glyph lies wholly right of the canvas and the rest of the text is in alphabet, whose pairs never
// move the pen left (pen_never_moves_left), no later glyph can show or fail, and the walk ends there.
common::Status draw_text_over_fill(Canvas& canvas, Fonts& fonts, std::string_view text, FontStyle style, double size,
                                   Rgb colour, PixelPoint top_left, Rgb fill, std::string_view alphabet = {});

// Whether the face gave the advance of every character of alphabet and the kerning of every pair of them,
// and no pair moves the pen left: advance plus kerning is never negative. Asked once per face and kept.
bool pen_never_moves_left(Fonts& fonts, std::string_view alphabet, FontStyle style);

// Renders every glyph of sample and looks up its advances and the kerning of each neighbouring pair, in
// this style and size, and keeps them. Once it succeeds, drawing any text whose characters and pairs of
// neighbours all occur in sample cannot fail.
common::Status prepare_text(Fonts& fonts, std::string_view sample, FontStyle style, double size);

// The box the text's top-left corner stands for: the advances and kernings scaled to the em, and the em,
// both truncated to whole pixels.
struct TextBox {
    int width = 0;
    int height = 0;
    bool operator==(TextBox const&) const = default;
};
common::Result<TextBox> measure_text(Fonts& fonts, std::string_view text, FontStyle style, double size);

// The em of a text size, in pixels: 24.19 for size 30.
constexpr double em_of(double size) { return size / 1.24; }

// A text's glyph cells are size x size pixels and start floor(0.24 em) rows above the top of its box.
constexpr int cell_rows(double size) { return static_cast<int>(size); }
constexpr int cell_rise(double size) { return static_cast<int>(0.24 * em_of(size)); }  // positive: truncation floors

// Where the lines of the loop list text go: line k has its box's top-left corner at (20, 830 + 40 k).
inline constexpr int loop_list_column = 20;
inline constexpr int loop_list_first_row = 830;
inline constexpr int loop_list_pitch = 40;
inline constexpr double loop_list_size = 30.0;

// Draws line k of the loop list text in the normal style at size 30 in its place.
common::Status draw_loop_list_line(Canvas& canvas, Fonts& fonts, std::size_t k, std::string_view line);

// The same into rows that hold only fill where the line reaches, through draw_text_over_fill.
common::Status draw_loop_list_line_over_fill(Canvas& band, Fonts& fonts, std::size_t k, std::string_view line,
                                             Rgb fill, std::string_view alphabet);

}  // namespace picture
