/*
 * Decodes UTF-8 by letting the lead byte fix the length and the second byte's range, then folding
 * in six bits per later byte; validation walks a text with that decoder up to the first fault.
 */
#include "common/utf8.h"

namespace common {

Utf8Character decode_utf8(unsigned char const* bytes, std::size_t size) {
    unsigned char const lead = bytes[0];
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t value;
    // The allowed range of the second byte rules out overlong forms, surrogates and values above
    // U+10FFFF; every later byte is a plain continuation byte.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could begin only overlong forms, so they fall through to the one-byte fault.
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
        return {replacement_character, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == size) return {replacement_character, 0, false};
        // The offending byte is left unread, as it may begin a character: E2 82 41 gives a fault
        // of length 2, then 'A'.
        if (bytes[i] < low || bytes[i] > high) return {replacement_character, i, false};
        value = value << 6 | (bytes[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {value, length};
}

bool is_valid_utf8(std::string_view text) {
    auto const* p = reinterpret_cast<unsigned char const*>(text.data());
    auto const* const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        Utf8Character const decoded = decode_utf8(p, static_cast<std::size_t>(end - p));
        // Also catches a cut-off character, whose length 0 would keep p from advancing.
        if (!decoded.valid) return false;
        p += decoded.length;
    }
    return true;
}

}  // namespace common
