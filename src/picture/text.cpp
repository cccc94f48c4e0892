#include "picture/text.h"

namespace picture {

struct Fonts::State {};

Fonts::Fonts() : m_state(std::make_unique<State>()) {}
Fonts::~Fonts() = default;

common::Status draw_text_at(Canvas&, Fonts&, std::string_view, FontStyle, double, Rgb, PixelPoint) {
    return common::success();  // draws nothing until the text rendering lands
}

}  // namespace picture
