#include "common/utf16.h"

#include <algorithm>

namespace common {
namespace {

constexpr char32_t replacement = 0xFFFD;

struct Decoded {
    char32_t code_point;
    std::size_t length;  // bytes taken; 0 when the bytes end before the character does
};

// The character at the start of a non-empty run of bytes.
Decoded decode(unsigned char const* bytes, std::size_t size) {
    unsigned char const lead = bytes[0];
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t value;
    // The allowed range of the second byte rules out overlong forms, surrogates and values above
    // U+10FFFF; every later byte is a plain continuation byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {replacement, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == size) return {0, 0};
        if (bytes[i] < low || bytes[i] > high) return {replacement, i};
        value = value << 6 | (bytes[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {value, length};
}

void append_code_point(char32_t code_point, std::u16string& out) {
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
    } else {
        code_point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    }
}

}  // namespace

void append_utf16(std::string_view utf8, Utf8Carry& carry, std::u16string& out) {
    auto const* bytes = reinterpret_cast<unsigned char const*>(utf8.data());
    std::size_t size = utf8.size();
    if (carry.size > 0) {
        // The carried start joined to the first new bytes: no character is longer than four.
        unsigned char joined[4];
        std::size_t const taken = std::min(size, sizeof joined - carry.size);
        std::copy_n(carry.bytes.begin(), carry.size, joined);
        std::copy_n(bytes, taken, joined + carry.size);
        Decoded const decoded = decode(joined, carry.size + taken);
        if (decoded.length == 0) {  // all of utf8 was taken, and the character is still not whole
            std::copy_n(joined, carry.size + taken, carry.bytes.begin());
            carry.size += taken;
            return;
        }
        append_code_point(decoded.code_point, out);
        // The carry was a valid start, so whatever ends the character lies past it.
        bytes += decoded.length - carry.size;
        size -= decoded.length - carry.size;
        carry = {};
    }
    while (size > 0) {
        Decoded const decoded = decode(bytes, size);
        if (decoded.length == 0) {
            std::copy_n(bytes, size, carry.bytes.begin());
            carry.size = size;
            return;
        }
        append_code_point(decoded.code_point, out);
        bytes += decoded.length;
        size -= decoded.length;
    }
}

}  // namespace common
