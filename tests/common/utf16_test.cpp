// The conversion that feeds a Windows console: whole text, text cut anywhere into pieces, and bytes
// that are not UTF-8.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/utf16.h"

namespace {

using common::Utf8Carry;

// One carry runs through all the pieces and stays with the caller, who can then check what is
// still held.
std::u16string convert_pieces(std::vector<std::string_view> const& pieces, Utf8Carry& carry) {
    std::u16string out;
    for (std::string_view piece : pieces) common::append_utf16(piece, carry, out);
    return out;
}

// Only for texts that end between characters: a cut-off character at the end would stay in the
// carry and fail the check here, not come out as U+FFFD.
std::u16string convert(std::string_view text) {
    Utf8Carry carry;
    std::u16string out = convert_pieces({text}, carry);
    EXPECT_EQ(carry.size, 0u) << "the text ends inside a character";
    return out;
}

TEST(AppendUtf16, ConvertsAWholeTextWithOneReplacementPerFault) {
    struct Case { char const* name; std::string_view utf8; std::u16string_view want; };
    // One fault is the longest run of bytes that could still begin a character. E2 80 before "("
    // is therefore one replacement, and "(" is kept; in E0 80 AF the 80 cannot follow E0, so each
    // of the three bytes is a fault of its own. The NUL case gives its lengths, as a plain literal
    // would end at the NUL.
    Case const cases[] = {
        {"empty", "", u""},
        {"ASCII", "Testing Path: 1 2 3 1 \n", u"Testing Path: 1 2 3 1 \n"},
        {"the bullet", " \xE2\x80\xA2 Loop (1, 2, 3, 1)\n", u" \u2022 Loop (1, 2, 3, 1)\n"},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        {"four bytes: a surrogate pair", "[\xF0\x9F\x98\x80]", u"[\U0001F600]"},
        {"the last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a continuation byte alone", "a\x80z", u"a\uFFFDz"},
        {"bytes that never start a character", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a cut-off character before ASCII", "\xE2\x80(", u"\uFFFD("},
        {"a cut-off character before another", "\xF0\x9F\x98\xE2\x80\xA2", u"\uFFFD\u2022"},
        {"overlong form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"a surrogate written as UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a NUL byte", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.utf8), c.want);
    }
}

// A buffer may fill anywhere: every cut of the text into two pieces, and a byte at a time, gives
// what the whole text gives.
TEST(AppendUtf16, GivesTheSameTextWhereverTheInputIsCut) {
    // Holds characters of one to four bytes, then a cut-off character, a lone continuation byte
    // and another cut-off character. The newline settles that last one, so the carry ends empty.
    std::string_view const text = " \xE2\x80\xA2 x\xC3\xA9\xF0\x9F\x98\x80y\xE2\x80(\x80\xF0\x9F\n";
    std::u16string const whole = convert(text);
    // Checked against a literal first, or the cuts below could all agree on a wrong text.
    EXPECT_EQ(whole, u" \u2022 x\u00E9\U0001F600y\uFFFD(\uFFFD\uFFFD\n");
    // Both ends are included, so the first or the last piece is empty once.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        Utf8Carry carry;
        EXPECT_EQ(convert_pieces({text.substr(0, cut), text.substr(cut)}, carry), whole);
        EXPECT_EQ(carry.size, 0u);
    }
    // Here the carry has to grow byte by byte: F0, 9F and 98 are all held before 80 completes the
    // pair.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
    Utf8Carry carry;
    EXPECT_EQ(convert_pieces(bytes, carry), whole);
}

// Until the rest arrives nothing of the character is written; what arrives then decides it.
TEST(AppendUtf16, HoldsACutCharacterUntilTheNextPieceDecidesIt) {
    // The field left is the number of bytes still held after the last piece: 3 for F0 9F 98, which
    // waits for its fourth. In the second case "b" is a literal of its own, since \xA2b would read
    // as one longer escape.
    struct Case { char const* name; std::vector<std::string_view> pieces; std::u16string_view want; std::size_t left; };
    Case const cases[] = {
        {"the bullet cut after its first byte", {"a\xE2", "\x80\xA2"}, u"a\u2022", 0},
        {"the bullet cut after its second byte", {"a\xE2\x80", "\xA2" "b"}, u"a\u2022b", 0},
        {"four bytes in four pieces", {"\xF0", "\x9F", "\x98", "\x80"}, u"\U0001F600", 0},
        {"an empty piece between", {"\xE2", "", "\x80\xA2"}, u"\u2022", 0},
        {"still waiting", {"x\xF0\x9F", "\x98"}, u"x", 3},
        {"completed by a byte that cannot continue it", {"\xE2\x80", "A"}, u"\uFFFDA", 0},
        {"completed by the start of another", {"\xE2", "\xE2\x80\xA2"}, u"\uFFFD\u2022", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new carry for each case, as the one left waiting would otherwise spill its bytes into
        // the next.
        Utf8Carry carry;
        EXPECT_EQ(convert_pieces(c.pieces, carry), c.want);
        EXPECT_EQ(carry.size, c.left);
    }
}

}  // namespace
