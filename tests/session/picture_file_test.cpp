// graph.png written again from a session, piece by piece, is the file the program wrote, byte for byte,
// whatever the pieces asked for; and only a picture saved whole is written again.

#include "session/picture_file.h"

#include <gtest/gtest.h>

#include <string>

#include "session/runs.h"
#include "support/data_files.h"

namespace {

using session_test::CaseFonts;
using session_test::Runs;

// Where the bytes written again first differ from the file, or "" where they are the file.
std::string first_byte_differing(std::string const& written, std::string const& file) {
    std::size_t at = 0;
    while (at < written.size() && at < file.size() && written[at] == file[at]) ++at;
    if (at == written.size() && at == file.size()) return "";
    if (at == written.size() || at == file.size())
        return "one ends at byte " + std::to_string(at) + " of " + std::to_string(written.size()) + " written, " +
               std::to_string(file.size()) + " in the file";
    return "byte " + std::to_string(at) + " differs";
}

// The whole file asked for at_least bytes at a time; each piece at least that, but for the last.
std::string written_again(session::Session const& s, std::size_t at_least) {
    auto opened = session::PictureFile::open(s);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    if (!opened.ok()) return {};
    session::PictureFile& file = *opened.value();
    std::string bytes;
    while (!file.ended()) {
        auto next = file.next(at_least);
        EXPECT_TRUE(next.ok());
        if (!next.ok()) return bytes;
        std::span<std::uint8_t const> const piece = next.value();
        EXPECT_FALSE(piece.empty()) << "a file not ended gave nothing";
        if (piece.empty()) return bytes;
        if (!file.ended()) {
            EXPECT_GE(piece.size(), at_least);
        }
        bytes.append(reinterpret_cast<char const*>(piece.data()), piece.size());
        EXPECT_EQ(file.written(), bytes.size());
    }
    auto after = file.next(at_least);
    EXPECT_TRUE(after.ok() && after.value().empty()) << "bytes after the end";
    return bytes;
}

TEST(PictureFile, IsTheProgramsGraphPngByteForByteInPiecesOfAnySize) {
    std::vector<session_test::DataCase> cases = session_test::data_cases();
    // Tall enough for many bands and many IDAT chunks.
    cases.push_back({"complete-40", support::complete_data(40)});
    for (session_test::DataCase const& c : cases) {
        SCOPED_TRACE(c.name);
        CaseFonts const fonts(c);
        Runs const runs = session_test::run_both(c, fonts);
        session::Session const& s = *runs.session;
        if (s.reached() < session::Reached::saved) {
            // No picture, or one that failed part way: the program's file, if any, is no whole picture.
            auto opened = session::PictureFile::open(s);
            ASSERT_FALSE(opened.ok());
            EXPECT_EQ(opened.error().message, "graph.png was not saved whole, so it cannot be written again");
            continue;
        }
        ASSERT_FALSE(runs.png_file.empty());
        // One byte at a time takes a band at a time; a piece the size of an IDAT chunk, and more.
        for (std::size_t const at_least : {std::size_t{1}, std::size_t{100'000}, picture::png_idat_bytes,
                                           3 * picture::png_idat_bytes + 7}) {
            SCOPED_TRACE(at_least);
            EXPECT_EQ(first_byte_differing(written_again(s, at_least), runs.png_file), "");
        }
    }
}

// Two files of one session at once are each the whole file: neither draws on the other's state.
TEST(PictureFile, TwoAtOnceAreEachTheWholeFile) {
    session_test::DataCase const c{"complete-30", support::complete_data(30)};
    CaseFonts const fonts(c);
    Runs const runs = session_test::run_both(c, fonts);
    auto first = session::PictureFile::open(*runs.session), second = session::PictureFile::open(*runs.session);
    ASSERT_TRUE(first.ok() && second.ok());
    std::string a, b;
    while (!first.value()->ended() || !second.value()->ended()) {
        for (auto* file : {first.value().get(), second.value().get()}) {
            auto piece = file->next(50'000);
            ASSERT_TRUE(piece.ok());
            (file == first.value().get() ? a : b).append(reinterpret_cast<char const*>(piece.value().data()),
                                                          piece.value().size());
        }
    }
    EXPECT_EQ(first_byte_differing(a, runs.png_file), "");
    EXPECT_EQ(first_byte_differing(b, runs.png_file), "");
}

}  // namespace
