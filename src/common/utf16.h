#pragma once
// UTF-8 to UTF-16, a piece at a time: a console that takes UTF-16 is fed whatever the output buffer
// holds when it fills, which may end in the middle of a character.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// The start of a character that one piece of text ended in, kept for the next piece to complete.
struct Utf8Carry {
    std::array<unsigned char, 3> bytes{};
    std::size_t size = 0;
};

// Appends the UTF-16 form of what carry holds followed by utf8 to out, and leaves in carry the start
// of a character that utf8 ends in. Bytes that no character can be made of become U+FFFD, one for
// each longest run that could have begun a character (Unicode's recommended practice), so a fault
// never swallows the valid text after it.
void append_utf16(std::string_view utf8, Utf8Carry& carry, std::u16string& out);

}  // namespace common
