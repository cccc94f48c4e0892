#include "common/utf16.h"

#include <algorithm>

#include "common/utf8.h"

namespace common {
namespace {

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
        Utf8Character const decoded = decode_utf8(joined, carry.size + taken);
        if (decoded.length == 0) {  // all of utf8 was taken, and the character is still not whole
            std::copy_n(joined, carry.size + taken, carry.bytes.begin());
            carry.size += taken;
            return;
        }
        append_code_point(decoded.code, out);
        // The carry was a valid start, so whatever ends the character lies past it.
        bytes += decoded.length - carry.size;
        size -= decoded.length - carry.size;
        carry = {};
    }
    while (size > 0) {
        Utf8Character const decoded = decode_utf8(bytes, size);
        if (decoded.length == 0) {
            std::copy_n(bytes, size, carry.bytes.begin());
            carry.size = size;
            return;
        }
        append_code_point(decoded.code, out);
        bytes += decoded.length;
        size -= decoded.length;
    }
}

}  // namespace common
