#pragma once
// UTF-8 read one character at a time, strictly: shortest forms only, no surrogates, nothing above
// U+10FFFF. Every fault reads as U+FFFD, one for each longest run of bytes that could have begun a
// character (Unicode's recommended practice), so a fault never swallows the valid text after it.

#include <cstddef>
#include <string_view>

namespace common {

inline constexpr char32_t replacement_character = 0xFFFD;

struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 0;  // bytes taken; 0 when the bytes end before the character does
    bool valid = true;       // false when code stands for a fault
};

// The character at the start of size > 0 bytes.
Utf8Character decode_utf8(unsigned char const* bytes, std::size_t size);

// The character at offset, which moves past it; one cut short by the end of the text is a fault.
inline char32_t next_code_point(std::string_view text, std::size_t& offset) {
    auto const* const bytes = reinterpret_cast<unsigned char const*>(text.data()) + offset;
    if (bytes[0] < 0x80) {
        ++offset;
        return bytes[0];
    }
    Utf8Character const decoded = decode_utf8(bytes, text.size() - offset);
    if (decoded.length == 0) {  // the rest of the text is the start of one character
        offset = text.size();
        return replacement_character;
    }
    offset += decoded.length;
    return decoded.code;
}

bool is_valid_utf8(std::string_view text);

}  // namespace common
