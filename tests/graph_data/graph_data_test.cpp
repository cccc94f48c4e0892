#include "graph_data/graph_data.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <thread>

#include "common/result.h"
#include "support/run_app.h"

namespace {

using graph_data::GraphData;
using graph_data::IdFault;
using graph_data::ParsedId;

TEST(ParseId, AcceptsDigitsAfterAnOptionalPlusUpTo2To64Minus1) {
    struct Case { std::string_view text; ParsedId want; };
    // Length alone cannot decide what is too large: "+00018446744073709551615" has 23 digits and
    // still fits, while 18446744073709551616 has 20 and is one past the limit.
    Case const cases[] = {
        {"0", {0}},
        {"7", {7}},
        {"+7", {7}},
        {"007", {7}},
        {"+0", {0}},
        {"18446744073709551615", {UINT64_MAX}},
        {"+00018446744073709551615", {UINT64_MAX}},
        {"18446744073709551616", {0, IdFault::too_large}},
        {"99999999999999999999", {0, IdFault::too_large}},
        {"", {0, IdFault::empty_field}},
        {"+", {0, IdFault::invalid_character}},
        {"-", {0, IdFault::invalid_character}},
        {"-1", {0, IdFault::invalid_character}},
        {"++1", {0, IdFault::invalid_character}},
        {" 1", {0, IdFault::invalid_character}},
        {"1 ", {0, IdFault::invalid_character}},
        {"1\r", {0, IdFault::invalid_character}},
        {"1\t", {0, IdFault::invalid_character}},
        {"1a", {0, IdFault::invalid_character}},
        {"\xD9\xA1", {0, IdFault::invalid_character}},  // ARABIC-INDIC DIGIT ONE is not an ASCII digit
        // The scan decides which fault comes first; at the same character an invalid one wins.
        {"184467440737095516150x", {0, IdFault::too_large}},
        {"1844674407370955161x", {0, IdFault::invalid_character}},
        {"1844674407370955161x5", {0, IdFault::invalid_character}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graph_data::parse_id(c.text), c.want);
    }
}

// Room for the table is what its node lines fill, exactly where their numbers are well formed: path
// lines and what follows a second colon take none.
TEST(RoomForTable, CountsTheRecordsAndLinksOfNodeLinesAlone) {
    struct Case { std::string_view text; graph_data::TableRoom want; };
    Case const cases[] = {
        {"", {0, 0}},
        {"1,2,3,4,5,6,7,8,9,10\n1,2,3\n", {0, 0}},
        {"1:2\n", {1, 1}},
        {"1:2,3,4\n5,6,7\n8:9", {2, 4}},
        {"1:2,3:4,5,6\n", {1, 2}},
        {"1:2::,,,,\n", {1, 1}},
        {"a:b,c\n,\n:\n", {2, 3}},  // counted as node lines, though the first of them stops the run
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graph_data::room_for_table(c.text), c.want);
    }
    std::string text;
    for (int k = 0; k < 1000; ++k) text += std::to_string(k) + ":" + std::to_string(k + 1) + (k % 3 ? ",7" : "") + "\n1,2,3,4\n";
    GraphData const data = graph_data::parse_data(text);
    std::size_t links = 0;
    for (graph_data::NodeView const node : data.nodes) links += node.links.size();
    EXPECT_EQ(graph_data::room_for_table(text), (graph_data::TableRoom{data.nodes.size(), links}));
}

TEST(ParseData, ReadsColonLinesAsNodesAndTheLastCommaLineAsThePath) {
    struct Case { std::string_view text; GraphData want; };
    // A second colon ends the reading of its line, so "1:2,3:4" keeps links 2 and 3, and the x in
    // "1:2::x" is no fault. Lines with neither colon nor comma are skipped, repeated node ids stay
    // as separate records in file order, and repeated links are kept.
    Case const cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"1:2,3", {{{1, {2, 3}}}, {}}},
        {"1:2,3:4", {{{1, {2, 3}}}, {}}},
        {"1:2::x", {{{1, {2}}}, {}}},
        {"Nodes\n5\n\r\n1:2\n", {{{1, {2}}}, {}}},
        {"1,2,3\n4,5,6,7\n", {{}, {4, 5, 6, 7}}},
        {"4,5,6\n1:1\n7:8\n", {{{1, {1}}, {7, {8}}}, {4, 5, 6}}},
        {"7:1\n7:2\n", {{{7, {1}}, {7, {2}}}, {}}},
        {"1:2,2,1\n1,1", {{{1, {2, 2, 1}}}, {1, 1}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graph_data::parse_data(c.text), c.want);
    }
}

// The first malformed field in file order is the one reported: node id before links, fields left to
// right, lines top to bottom.
TEST(ParseData, StopsAtTheFirstFault) {
    struct Case { std::string_view text; std::string_view message; };
    Case const cases[] = {
        {":", "line 1, node id 1 \"\": empty field"},
        {",", "line 1, path id 1 \"\": empty field"},
        {"1,2:3", "line 1, node id 1 \"1,2\": invalid character"},
        {"x:y", "line 1, node id 1 \"x\": invalid character"},
        {"1:2,y,z", "line 1, link id 2 \"y\": invalid character"},
        {"1: 2", "line 1, link id 1 \" 2\": invalid character"},
        {"1:2,", "line 1, link id 2 \"\": empty field"},
        {"1,2,3,", "line 1, path id 4 \"\": empty field"},
        {"1:2\n\n3,x,99999999999999999999\n", "line 3, path id 2 \"x\": invalid character"},
        {"1,2\n4:18446744073709551616", "line 2, link id 1 \"18446744073709551616\": too large"},
        {"1:2\r\n", "line 1, link id 1 \"2\\r\": invalid character"},
        {"1:\xC3\xA9", "line 1, link id 1 \"\\xC3\\xA9\": invalid character"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)graph_data::parse_data(c.text);
            ADD_FAILURE() << "no stop";
        } catch (common::Stop const& stop) {
            // Looks for the place and fault anywhere in the message, so wording around them may
            // change without failing the test.
            EXPECT_NE(std::string_view(stop.what()).find(c.message), std::string_view::npos) << stop.what();
        }
    }
}

TEST(FindNode, FirstRecordWins) {
    // Both records of id 7 have links, and different ones, so the address of the links tells which
    // record was found; comparing ids could not.
    graph_data::NodeTable const nodes{{7, {1}}, {0, {0}}, {7, {2}}, {UINT64_MAX, {3}}};
    EXPECT_FALSE(graph_data::find_node({}, 7));
    EXPECT_EQ(graph_data::find_node(nodes, 7)->links.data(), nodes[0].links.data());
    EXPECT_EQ(graph_data::find_node(nodes, 0)->links.data(), nodes[1].links.data());
    EXPECT_EQ(graph_data::find_node(nodes, UINT64_MAX)->links.data(), nodes[3].links.data());
    EXPECT_FALSE(graph_data::find_node(nodes, 2));
}

TEST(DataText, ReadsAWholeFileAndUnreadableOrInvalidOnesAsNotOk) {
    support::TempDir dir;
    dir.write("good.txt", "1:2\n\xE2\x80\xA2\n");
    // Only the last byte is invalid UTF-8, yet none of the good lines before it may come through.
    dir.write("bad.txt", "1:2\n2:1\n1,2,1\n\xFF");
    // On Linux a folder can be opened for reading and fails only at the read, so this reaches a
    // later failure than the missing file does.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(graph_data::DataText((dir / "good.txt").c_str()).text(), "1:2\n\xE2\x80\xA2\n");
    EXPECT_EQ(graph_data::DataText((dir / "bad.txt").c_str()).text(), "not ok");
    EXPECT_EQ(graph_data::DataText((dir / "missing.txt").c_str()).text(), "not ok");
    EXPECT_EQ(graph_data::DataText((dir / "folder").c_str()).text(), "not ok");
    // Empty, and read from something other than a regular file, the text is empty, and a run of it too.
    dir.write("empty.txt", "");
    EXPECT_EQ(graph_data::DataText((dir / "empty.txt").c_str()).text(), "");
    EXPECT_EQ(graph_data::DataText("/dev/null").text(), "");
    // A pipe, which has no size to read up to, is read to its end.
    std::string streamed;
    // More than the 64 KiB a Linux pipe holds by default, so the text cannot arrive in a single
    // read.
    for (int k = 0; streamed.size() < 300000; ++k) streamed += std::to_string(k) + ",";
    // Must succeed before the writer starts, since its ofstream would otherwise create a regular
    // file under that name.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a pipe for writing waits until a reader opens it, and the other way round, so one
    // thread doing both would hang.
    std::thread writer([&] { std::ofstream(dir / "pipe", std::ios::binary) << streamed; });
    EXPECT_EQ(graph_data::DataText((dir / "pipe").c_str()).text(), streamed);
    writer.join();
    // Megabytes are read whole, on huge pages.
    std::string big;
    // At least 5,242,880 bytes. The numbers keep rising, so a piece lost, repeated or out of place
    // would show in the comparison.
    for (int k = 0; big.size() < (std::size_t{5} << 20); ++k) big += std::to_string(k) + ":" + std::to_string(k + 1) + "\n";
    dir.write("big.txt", big);
    EXPECT_EQ(graph_data::DataText((dir / "big.txt").c_str()).text(), big);
}

// A file read from where it stands, by the size it had when opened: one that grew since is read to its
// new end, one cut short to where it now ends, and one that had no size to tell is read to its end.
TEST(DataText, ReadsAFileToWhereItEndsWhateverSizeItHadWhenOpened) {
    support::TempDir dir;
    std::string content;
    for (int k = 0; content.size() < 200000; ++k) content += std::to_string(k) + ":" + std::to_string(k + 1) + "\n";
    dir.write("Data.txt", content);
    struct Case { char const* name; std::size_t size_when_opened; };
    Case const cases[] = {
        {"grew after it was opened", 1000},
        {"grew by a byte", content.size() - 1},
        {"cut short after it was opened", content.size() + 5000},
        {"no size: not a regular file", 0},
        {"as it was", content.size()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        common::UniqueFd file(::open((dir / "Data.txt").c_str(), O_RDONLY));
        ASSERT_TRUE(file);
        EXPECT_EQ(graph_data::DataText(std::move(file), c.size_when_opened).text(), content);
    }
}

// A read that fails part way is an unreadable file, and so an empty run, however much came before it:
// /proc/self/mem read from a page whose next one is not mapped gives the page, then fails.
TEST(DataText, IsNotOkWhenAReadFailsPartWay) {
#ifdef __linux__
    auto const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* const pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, '1', page);  // a page of one long number on a line of its own: valid text
    ASSERT_EQ(::munmap(static_cast<char*>(pages) + page, page), 0);
    auto const at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(pages));
    common::UniqueFd mem(::open("/proc/self/mem", O_RDONLY | O_CLOEXEC));
    char probe[2];
    bool const fails_part_way = mem && ::pread(mem.get(), probe, 1, at) == 1 &&
                                ::pread(mem.get(), probe, 2, at + static_cast<off_t>(page) - 1) == 1 &&
                                ::pread(mem.get(), probe, 1, at + static_cast<off_t>(page)) < 0;
    if (fails_part_way && ::lseek(mem.get(), at, SEEK_SET) == at) {
        EXPECT_EQ(graph_data::DataText(std::move(mem), 0).text(), "not ok");
    }
    ::munmap(pages, page);
    if (!fails_part_way) GTEST_SKIP() << "/proc/self/mem does not read our pages here";
#else
    GTEST_SKIP() << "reads our own memory through /proc/self/mem";
#endif
}

#ifdef __linux__
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}
#endif

// The file is closed once read, once found unreadable, and when its bytes cannot be had: a file of
// terabytes (sparse, so it takes no disk) is more than any block this machine gives.
TEST(DataText, ClosesItsFileWhateverComesOfIt) {
#ifdef __linux__
    support::TempDir dir;
    dir.write("good.txt", "1:2\n");
    dir.write("bad.txt", "\xFF");
    std::filesystem::create_directory(dir / "folder");
    constexpr std::size_t too_large = std::size_t{1} << 42;
    bool const sparse = [&] {
        common::UniqueFd file(::open((dir / "huge.txt").c_str(), O_WRONLY | O_CREAT, 0600));
        return file && ::ftruncate(file.get(), static_cast<off_t>(too_large)) == 0;
    }();
    std::size_t const before = open_descriptors();
    for (char const* name : {"good.txt", "bad.txt", "folder", "missing.txt"}) (void)graph_data::DataText((dir / name).c_str());
    EXPECT_EQ(open_descriptors(), before);
    if (!sparse || common::allocate_pages(too_large, common::Fill::none)) GTEST_SKIP() << "no file too large to read";
    EXPECT_THROW((void)graph_data::DataText((dir / "huge.txt").c_str()), std::bad_alloc);
    EXPECT_EQ(open_descriptors(), before);
#else
    GTEST_SKIP() << "counts the descriptors in /proc/self/fd";
#endif
}

// Its text stays its own when it is moved, a short one held inside its string included.
TEST(DataText, KeepsItsTextWhenMoved) {
    support::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(dir / "pipe", std::ios::binary) << "1:2\n"; });
    std::optional<graph_data::DataText> read;
    read.emplace((dir / "pipe").c_str());
    writer.join();
    graph_data::DataText const moved = std::move(*read);
    read.reset();
    EXPECT_EQ(moved.text(), "1:2\n");
}

}  // namespace
