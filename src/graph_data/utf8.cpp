/*
 * Validates in one forward pass that stops at the first fault: the lead byte fixes a character's
 * length and its second byte's range. Empty input passes.
 */
#include "graph_data/utf8.h"

namespace graph_data {

bool is_valid_utf8(std::string_view bytes) {
    auto const* p = reinterpret_cast<unsigned char const*>(bytes.data());
    auto const* const end = p + bytes.size();
    while (p < end) {
        unsigned char const lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        // The allowed range of the second byte rules out overlong forms, surrogates and values
        // above U+10FFFF in one comparison.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 could begin only overlong forms of ASCII, so they fall to the refusal below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            // ED A0 80 would spell U+D800, the first surrogate.
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Has to precede the read of p[1]: a character cut short by the end is a fault.
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += length;
    }
    return true;
}

}  // namespace graph_data
