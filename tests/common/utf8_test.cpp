#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(IsValidUtf8, AcceptsOnlyWholeShortestFormsOfScalarValues) {
    struct Case { std::string_view bytes; bool valid; };
    Case const cases[] = {
        {"", true},
        {"plain 1:2", true},
        {"\xE2\x80\xA2 \xC2\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
        {"\x80", false},              // continuation without a lead
        {"\xC0\xAF", false},          // overlong '/'
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x9F\xBF", false},      // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x80", false},          // cut short at the end
        {"\xE2\x28\xA1", false},      // bad continuation
        {"\xFF", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(common::is_valid_utf8(c.bytes), c.valid);
    }
}

// Text read a character at a time, as the picture draws it: each fault is one U+FFFD for the longest run
// that could have begun a character, and nothing past the end is read.
TEST(NextCodePoint, ReadsACharacterOrOneReplacementPerFault) {
    struct Case { std::string_view bytes; std::vector<char32_t> want; };
    Case const cases[] = {
        {"", {}},
        {"a\xE2\x80\xA2" "b", {U'a', 0x2022, U'b'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE2\x80", {0xFFFD}},                  // cut short by the end: one fault
        {"\xE2\x80x", {0xFFFD, U'x'}},            // cut short by an ASCII byte, which is kept
        {"\xFF\xC3", {0xFFFD, 0xFFFD}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},            // an overlong form: neither byte begins a character
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::vector<char32_t> got;
        for (std::size_t offset = 0; offset < c.bytes.size();) got.push_back(common::next_code_point(c.bytes, offset));
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace
