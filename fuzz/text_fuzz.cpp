// Text drawn over rows of one colour the fast way, as each line of the loop list text is drawn into its
// band, must come out exactly as the text drawn glyph by glyph over the same rows, with the same outcome:
// any difference in a pixel or in success traps. Each way keeps fonts of its own, so neither leans on
// what the other has cached.
//
// Input layout, read front to back; a byte that runs out reads as 0:
//   byte 0       the text's left column: -64 to 831 in steps of 4 (mod 224), so lines run off either side
//   byte 1       its top row: 830 - 16 to 830 + 15 (mod 32), so the cells are cut at the band's top or bottom
//   byte 2       bits 0-1 the size (30, 40, 12, 23.5), bit 2 bold
//   byte 3       the fill: 0 the background, otherwise grey levels 4 x byte 3 with a red of byte 3
//   the rest     the text

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture/paint/canvas.h"
#include "picture/text/text.h"
#include "picture/text/text_over_fill.h"

namespace {

std::unique_ptr<picture::Canvas> make_strip() {
    auto made = picture::Canvas::create(picture::canvas_width, picture::cell_rows(40.0), 825);
    if (!made.ok()) __builtin_trap();
    return std::move(made).value();
}

std::uint8_t byte_at(std::uint8_t const* data, std::size_t size, std::size_t at) { return at < size ? data[at] : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    constexpr std::size_t header = 4;
    constexpr std::array<double, 4> sizes{30.0, 40.0, 12.0, 23.5};
    static picture::Fonts fast_fonts;
    static picture::Fonts plain_fonts;
    static std::unique_ptr<picture::Canvas> const fast = make_strip();
    static std::unique_ptr<picture::Canvas> const plain = make_strip();

    int const column = -64 + 4 * (byte_at(data, size, 0) % 224);
    int const row = 830 - 16 + byte_at(data, size, 1) % 32;
    std::uint8_t const style_byte = byte_at(data, size, 2);
    double const text_size = sizes[style_byte & 3];
    picture::FontStyle const style = (style_byte & 4) ? picture::FontStyle::bold : picture::FontStyle::normal;
    std::uint8_t const fill_byte = byte_at(data, size, 3);
    picture::Rgb const fill = fill_byte == 0 ? picture::background_colour
                                             : picture::Rgb{fill_byte, static_cast<std::uint8_t>(4 * fill_byte),
                                                            static_cast<std::uint8_t>(4 * fill_byte)};
    std::string_view const text =
        size > header ? std::string_view{reinterpret_cast<char const*>(data) + header, size - header} : std::string_view{};

    fast->fill(fill);
    plain->fill(fill);
    common::Status const want = picture::draw_text_at(*plain, plain_fonts, text, style, text_size, picture::text_colour,
                                                      {column, row});
    common::Status const got = picture::draw_text_over_fill(*fast, fast_fonts, text, style, text_size,
                                                            picture::text_colour, {column, row}, fill);
    // Fonts are installed: nothing may fail, and the two must agree to the byte.
    if (!want.ok() || !got.ok()) __builtin_trap();
    if (std::memcmp(fast->data(), plain->data(), fast->row_bytes() * fast->height()) != 0) __builtin_trap();
    return 0;
}
