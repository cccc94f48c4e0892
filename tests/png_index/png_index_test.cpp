// Rows through the index equal libspng's decoding of the whole file: on pictures the program draws, on
// a file of another encoder with every filter type, at the first and the last row and on both sides of
// every restart point, whatever the pieces the file is fed in.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "png_index/png_files.h"
#include "png_index/row_reader.h"
#include "support/data_files.h"
#include "support/png_decode.h"
#include "support/worked_example.h"

namespace {

using png_files::index_of;
using png_files::rows_of;
using png_index::PngIndex;
using png_index::Spacing;

// The first place where the rows read differ from the decoded picture's, as text; empty when equal.
std::string first_difference(std::string const& got, support::DecodedPng const& png, std::uint32_t first, std::uint32_t end) {
    // Widened before multiplying, so that row sizes and the offsets made from them are not worked
    // out in 32 bits.
    std::size_t const row_bytes = std::size_t{png.width} * 3;
    std::size_t const want_bytes = (end - first) * row_bytes;
    // The length is settled first, because the loop below indexes `got` up to want_bytes.
    if (got.size() != want_bytes) return std::to_string(got.size()) + " bytes, not " + std::to_string(want_bytes);
    auto const* const want = png.rgb.data() + first * row_bytes;
    // `got` holds chars, which may be signed: without the cast 0xFF would compare as -1 with
    // libspng's 255. The index gives the place back: with 17 pixels (51 bytes) a row and first =
    // 5, i = 120 is row 5 + 2 = 7, byte 18.
    for (std::size_t i = 0; i < want_bytes; ++i)
        if (static_cast<std::uint8_t>(got[i]) != want[i])
            return "row " + std::to_string(first + i / row_bytes) + ", byte " + std::to_string(i % row_bytes) + ": " +
                   std::to_string(static_cast<std::uint8_t>(got[i])) + " where libspng has " + std::to_string(want[i]);
    return {};
}

// The places worth reading: the first and last rows, each restart point's row and its neighbours, bands
// across points, and the whole picture.
std::vector<std::pair<std::uint32_t, std::uint32_t>> places(PngIndex const& index) {
    std::uint32_t const height = index.header.height;
    // A set, because bands coincide in low pictures and where points are close; each is then read
    // once. A height of 40 starts it with row 0, row 39, rows 0 to 39 and rows 20 to 39.
    std::set<std::pair<std::uint32_t, std::uint32_t>> bands{{0, 1}, {height - 1, height}, {0, height}, {height / 2, height}};
    for (png_index::RestartPoint const& point : index.points) {
        // The arithmetic is unsigned: for a point at row 0, point.row - 1 wraps to 4294967295,
        // which the test against height drops, as it drops the row after a point on the last row.
        for (std::uint32_t row : {point.row, point.row + 1, point.row - 1})
            if (row < height) bands.insert({row, row + 1});
        // Starting one row before the point makes the reader begin at an earlier point and run
        // across this one.
        if (point.row > 0) bands.insert({point.row - 1, std::min(height, point.row + 2)});
        bands.insert({point.row, std::min(height, point.row + 40)});
    }
    return {bands.begin(), bands.end()};
}

// A failed ASSERT returns from this function alone, so the caller's loop goes on to its next case.
// piece_bytes sets how the index is fed; rows_of below reads with its own default pieces.
void expect_rows_equal_libspng(std::string const& png, Spacing spacing, std::size_t piece_bytes = 1 << 16) {
    support::DecodedPng const decoded = support::decode_png(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    auto index = index_of(png, spacing, piece_bytes);
    ASSERT_TRUE(index.ok()) << index.error().message;
    EXPECT_EQ(index.value().header, (png_index::PngHeader{decoded.width, decoded.height}));
    // One index serves all the bands, so a read that disturbed it would show in a later band.
    for (auto const& [first, end] : places(index.value())) {
        SCOPED_TRACE("rows " + std::to_string(first) + " to " + std::to_string(end));
        auto rows = rows_of(index.value(), png, first, end);
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        EXPECT_EQ(first_difference(rows.value(), decoded, first, end), "");
    }
}

TEST(PngIndex, RowsOfTheProgramsPicturesEqualLibspng) {
    struct Case {
        char const* name;
        std::string data;
        Spacing spacing;
    };
    // Spacing counts inflated bytes, filter bytes included. A row 800 pixels wide is 1 + 800 * 3 =
    // 2401 bytes, so 64 << 10 = 65536 holds 27 whole rows (64827 bytes).
    Case const cases[] = {
        {"the worked example, a point every 27 rows", support::worked_example, {64 << 10}},
        {"the worked example, one point", support::worked_example, png_index::default_spacing},
        {"276 loops, a point every 437 rows", support::complete_data(25), {1 << 20}},
        {"276 loops, the spacing chosen", support::complete_data(25), png_index::default_spacing},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rows_equal_libspng(png_files::program_picture(c.data), c.spacing);
    }
}

TEST(PngIndex, EveryFilterTypeOfAnotherEncoder) {
    struct Case {
        char const* name;
        // The initialisers run width, height, chunk_bytes, shift, seed, level; where the last is
        // left out, the level is 6.
        png_files::Filtered made;
        // Written as rows times bytes per row: 17 pixels make 1 + 51 = 52, so 3 * 52 is a point
        // every third row. Three shares no factor with the five filter types, so the points walk
        // through them all: with shift 2, rows 0, 3, 6, 9 and 12 have types 2, 0, 3, 1 and 4. A
        // spacing of 5 or 10 rows meets the same type at each point.
        Spacing spacing;
    };
    // Spacings of one to a few rows put a restart point on a row of every filter type.
    Case const cases[] = {
        {"17 wide, a point every row", {17, 40, 1000, 0, 1}, {1}},
        {"17 wide, a point every 3 rows, chunks of 7 bytes", {17, 60, 7, 2, 2}, {3 * 52}},
        {"one pixel wide", {1, 50, 13, 1, 3}, {4 * 2}},
        {"two pixels wide", {2, 50, 100, 3, 4}, {7 * 3}},
        {"800 wide, noise, chunks of 64 KiB", {800, 300, 1 << 16, 4, 5}, {10 * 2401}},
        {"stored blocks, a point every 5 rows", {100, 80, 4096, 0, 6, 0}, {5 * 301}},
        {"zlib's level 9, a point every 2 rows", {31, 90, 333, 1, 7, 9}, {2 * 94}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        expect_rows_equal_libspng(png_files::filtered_png(c.made), c.spacing);
    }
}

TEST(PngIndex, PiecesOfAnySizeGiveTheSameRows) {
    std::string const png = png_files::program_picture(support::worked_example);
    // The braces give the list one type, that of png.size(), which the loop needs to deduce it.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4099}, png.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        expect_rows_equal_libspng(png, {64 << 10}, piece);
    }
    std::string const filtered = png_files::filtered_png({17, 60, 7, 2, 2});
    // 52 bytes are one row of 17 pixels, so points fall on neighbouring rows while IDAT chunks of
    // 7 bytes keep breaking the stream between them.
    expect_rows_equal_libspng(filtered, {52}, 1);
}

TEST(PngIndex, RowsReadOnlyTheStretchOfTheFileBetweenTwoPoints) {
    std::string const png = png_files::program_picture(support::complete_data(25));
    auto index = index_of(png, {1 << 20});
    ASSERT_TRUE(index.ok()) << index.error().message;
    support::DecodedPng const decoded = support::decode_png(png);
    PngIndex const& ix = index.value();
    // Five points give at least four stretches; the loop stops before the last point, which has no
    // next one to end at.
    ASSERT_GE(ix.points.size(), 5u);
    for (std::size_t i = 0; i + 1 < ix.points.size(); ++i) {
        // `first` lies three rows past the point, so the rows between must be inflated and
        // dropped. `end` is the next point's own row, which is not read, so the bytes between the
        // two offsets have to suffice.
        std::uint32_t const first = ix.points[i].row + 3, end = ix.points[i + 1].row;
        // Declared before the reader, whose callback appends to it by reference.
        std::string rows;
        auto reader = png_index::RowReader::start(ix, first, end, [&](std::uint32_t, std::span<std::uint8_t const> rgb) {
            rows.append(reinterpret_cast<char const*>(rgb.data()), rgb.size());
        });
        ASSERT_TRUE(reader.ok());
        png_index::RowReader& r = *reader.value();
        EXPECT_EQ(r.read_from(), ix.points[i].file_offset);
        EXPECT_EQ(r.read_to(), ix.points[i + 1].file_offset);
        std::string_view const stretch = std::string_view{png}.substr(r.read_from(), r.read_to() - r.read_from());
        // The stretch goes in as one piece and nothing follows it: a reader that needed a byte
        // past read_to() would not be done.
        ASSERT_TRUE(r.feed({reinterpret_cast<std::uint8_t const*>(stretch.data()), stretch.size()}).ok());
        EXPECT_TRUE(r.done());
        EXPECT_EQ(first_difference(rows, decoded, first, end), "");
    }
}

// A restart point costs ISA-L's state and its window, and the row above only where a filter reads it:
// the program's pictures, all filter type 0, keep none.
TEST(PngIndex, PointsCostTheStateAndTheWindowAlone) {
    std::string const png = png_files::program_picture(support::complete_data(25));
    auto index = index_of(png, {1 << 20});
    ASSERT_TRUE(index.ok()) << index.error().message;
    PngIndex const& ix = index.value();
    // A row is 2401 bytes, so 1048576 / 2401 gives 436 whole rows between points.
    std::uint32_t const between = (1 << 20) / 2401;
    // Rounded up, as row 0 has a point too: a height of 1000 would give (1000 + 435) / 436 = 3
    // points, at rows 0, 436 and 872.
    EXPECT_EQ(ix.points.size(), (ix.header.height + between - 1) / between);
    for (std::size_t i = 0; i < ix.points.size(); ++i) {
        EXPECT_EQ(ix.points[i].row, i * between);
        EXPECT_TRUE(ix.points[i].row_above.empty());
        EXPECT_LE(ix.points[i].inflate.bytes.size(), std::size_t{88} << 10);
    }
    // The bound is 2 KiB a point above the state's 88, which is the room left for the rest of the
    // index.
    EXPECT_LE(ix.memory_bytes(), ix.points.size() * (std::size_t{90} << 10));
}

TEST(PngIndex, RowsOutsideThePictureAreRefused) {
    std::string const png = png_files::filtered_png({});
    auto index = index_of(png);
    ASSERT_TRUE(index.ok()) << index.error().message;
    struct Case { std::uint32_t first, end; };
    // Two empty bands, a reversed one, one that ends past the picture and one that starts past it.
    // The default Filtered is 40 rows high, so `end` may be 40 at most and `first` 39.
    for (Case const c : {Case{0, 0}, Case{5, 5}, Case{6, 5}, Case{0, 41}, Case{40, 41}}) {
        auto reader = png_index::RowReader::start(index.value(), c.first, c.end, [](std::uint32_t, std::span<std::uint8_t const>) {});
        ASSERT_FALSE(reader.ok());
        EXPECT_EQ(reader.error().message, "rows " + std::to_string(c.first) + " to " + std::to_string(c.end) +
                                              " are not rows [first, end) of a picture of 40 rows");
    }
}

}  // namespace
