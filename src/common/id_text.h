#pragma once
// An id written as the program writes it everywhere: decimal digits only, no sign, no leading zeros, no
// grouping.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// No id has more digits than this.
inline constexpr std::size_t id_digits = 20;

// The id's digits, written into the end of digits.
inline std::string_view id_text(std::uint64_t id, char (&digits)[id_digits]) {
    char* const end = digits + id_digits;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id != 0);
    return {first, static_cast<std::size_t>(end - first)};
}

inline std::string id_text(std::uint64_t id) {
    char digits[id_digits];
    return std::string(id_text(id, digits));
}

}  // namespace common
