#include "picture/png/png_encode.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <isa-l.h>
#include <zlib.h>
#include <sys/mman.h>

#include "picture/paint/canvas.h"
#include "picture/png/png_testing.h"
#include "support/png_decode.h"
#include "support/png_read.h"
#include "support/temp_dir.h"

namespace {

using picture::Canvas;
using png_testing::expect_contains;
using png_testing::make_canvas;
using png_testing::paint_marks;
using png_testing::paint_noise;

void paint_flat(Canvas& canvas) { canvas.fill(png_testing::background); }

// The whole file that the encoder makes of the canvas, or the encoder's first failure; in the memory
// given, if any.
common::Result<std::string> encode(Canvas const& canvas, std::span<std::uint8_t> memory = {}) {
    std::string file;
    auto sink = [&file](std::span<std::uint8_t const> bytes) {
        file.append(reinterpret_cast<char const*>(bytes.data()), bytes.size());
        return common::success();
    };
    auto encoder = memory.empty() ? picture::PngEncoder::create(canvas.width(), canvas.height(), sink)
                                  : picture::PngEncoder::create(canvas.width(), canvas.height(), sink, memory);
    if (!encoder.ok()) return encoder.error();
    for (std::int64_t row = canvas.first_row(); row < canvas.end_row(); ++row)
        if (common::Status status = encoder.value()->write_row(canvas.row_data(static_cast<int>(row))); !status.ok())
            return status.error();
    if (common::Status status = encoder.value()->finish(); !status.ok()) return status.error();
    return file;
}

// The file of a small picture of marks, to break in the ways a checker must catch.
std::string small_file() {
    auto canvas = make_canvas(800, 40);
    paint_marks(*canvas);
    common::Result<std::string> encoded = encode(*canvas);
    if (!encoded.ok()) throw std::runtime_error(encoded.error().message);
    return std::move(encoded).value();
}

// Every IDAT chunk but the last holds the fixed number of data bytes; the last holds at most that.
std::string idat_split_problem(support::DecodedPng const& png) {
    std::vector<std::uint32_t> lengths;
    for (support::PngChunk const& chunk : png.chunks)
        if (chunk.type == "IDAT") lengths.push_back(chunk.length);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        bool const last = i + 1 == lengths.size();
        if (lengths[i] == 0 || lengths[i] > picture::png_idat_bytes || (!last && lengths[i] != picture::png_idat_bytes))
            return "IDAT " + std::to_string(i) + " of " + std::to_string(lengths.size()) + " holds " +
                   std::to_string(lengths[i]) + " bytes";
    }
    return {};
}

// Decoded by an independent decoder that checks every CRC, the file holds the rows given, and its
// zlib stream is cut into IDAT chunks of one size.
TEST(PngEncoder, DecodesToTheRowsGiven) {
    struct Case {
        char const* name;
        std::uint32_t width, height;
        void (*paint)(Canvas&);
        std::size_t min_idat_chunks;
    };
    constexpr std::uint32_t rows_per_chunk = picture::png_idat_bytes / (800 * 3 + 1);
    Case const cases[] = {
        {"height 1", 800, 1, paint_marks, 1},
        {"height 2", 800, 2, paint_marks, 1},
        {"one pixel", 1, 1, paint_marks, 1},
        {"flat rows", 800, 3000, paint_flat, 1},
        {"rows of noise", 800, 300, paint_noise, 1},
        {"noise over several chunks", 800, 3 * rows_per_chunk + 7, paint_noise, 4},
        {"noise filling a chunk exactly", 800, 2 * rows_per_chunk, paint_noise, 2},
        {"rows longer than a batch", picture::png_batch_bytes / 3 + 100, 5, paint_noise, 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = make_canvas(c.width, c.height);
        c.paint(*canvas);
        common::Result<std::string> const file = encode(*canvas);
        ASSERT_TRUE(file.ok()) << file.error().message;
        support::DecodedPng const png = support::decode_png(file.value());
        ASSERT_TRUE(png.ok()) << png.error;
        EXPECT_EQ(support::format_problem(png, c.width, c.height), "");
        EXPECT_EQ(support::first_difference(png, *canvas), "");
        EXPECT_EQ(idat_split_problem(png), "");
        EXPECT_GE(png.chunks.size(), 2 + c.min_idat_chunks);
    }
}

// The zlib stream's last four bytes, its Adler-32, follow igzip's deflate; where the deflate ends
// within four bytes of a chunk's end they run on into one more IDAT chunk, which must still decode.
// Noise one pixel wide moves the stream's end a few bytes a row: the height is found where the last
// chunk holds only the end of the Adler-32.
TEST(PngEncoder, PutsTheAdler32AcrossTwoChunks) {
    auto last_chunk = [](std::uint32_t height) {
        auto canvas = make_canvas(1, height);
        paint_noise(*canvas);
        common::Result<std::string> const file = encode(*canvas);
        if (!file.ok()) throw std::runtime_error(file.error().message);
        support::DecodedPng png = support::decode_png(file.value());
        EXPECT_TRUE(png.ok()) << png.error;
        EXPECT_EQ(support::first_difference(png, *canvas), "");
        std::size_t data = 0;
        for (support::PngChunk const& chunk : png.chunks)
            if (chunk.type == "IDAT") data += chunk.length;
        return std::pair{data, png};
    };
    // The stream grows by a few bytes a row: steps towards two bytes past a chunk's end, then a look
    // either side, since a row may step over the three places that count.
    std::uint32_t const first = picture::png_idat_bytes / 4;
    double const step = (double(last_chunk(first + 1000).first) - double(last_chunk(first).first)) / 1000;
    std::uint32_t aim = first;
    for (int tries = 0; tries < 8; ++tries) {
        auto const past = static_cast<std::int64_t>((last_chunk(aim).first + picture::png_idat_bytes / 2) %
                                                    picture::png_idat_bytes) - std::int64_t{picture::png_idat_bytes / 2} - 2;
        if (past > -8 && past < 8) break;
        aim = static_cast<std::uint32_t>(aim - static_cast<std::int64_t>(double(past) / step));
    }
    for (std::uint32_t height = aim - 8; height < aim + 8; ++height) {
        auto const [data, png] = last_chunk(height);
        if (data % picture::png_idat_bytes == 0 || data % picture::png_idat_bytes >= 4) continue;
        EXPECT_EQ(support::format_problem(png, 1, height), "");
        EXPECT_EQ(idat_split_problem(png), "");
        return;
    }
    FAIL() << "no height near " << aim << " ends the deflate within four bytes of a chunk's end";
}

// Flat rows shrink over a hundredfold (deflate's longest match, 258 bytes, takes a code of about two
// bytes); noise cannot shrink, so deflate stores it, at a few bytes per 64 KiB block.
TEST(PngEncoder, CompressesFlatRowsAndStoresNoise) {
    auto flat = make_canvas(800, 3000);
    paint_flat(*flat);
    common::Result<std::string> const flat_file = encode(*flat);
    ASSERT_TRUE(flat_file.ok());
    EXPECT_LT(flat_file.value().size(), 3000u * 2401 / 100);

    auto noise = make_canvas(800, 600);
    paint_noise(*noise);
    common::Result<std::string> const noise_file = encode(*noise);
    ASSERT_TRUE(noise_file.ok());
    std::size_t const image_data = 600u * 2401;
    EXPECT_LT(noise_file.value().size(), image_data + image_data / 1000 + 100);
}

// Address space held back, so that a test can lay memory at addresses of its choosing: `steps` steps of
// 64 KiB from a multiple of their span.
class Reservation {
public:
    static constexpr std::size_t step = std::size_t{64} << 10;

    explicit Reservation(std::size_t steps) : m_span(steps * step) {
        void* start = mmap(nullptr, 2 * m_span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (start == MAP_FAILED) throw std::runtime_error("cannot reserve address space");
        m_start = static_cast<std::uint8_t*>(start);
    }
    ~Reservation() { munmap(m_start, 2 * m_span); }
    Reservation(Reservation const&) = delete;
    Reservation& operator=(Reservation const&) = delete;

    std::uintptr_t address(std::size_t index) const {
        auto const first = (reinterpret_cast<std::uintptr_t>(m_start) + m_span - 1) / m_span * m_span;
        return first + index * step;
    }
    // Fresh zeroed memory from the given step on.
    std::span<std::uint8_t> place(std::size_t index, std::size_t bytes) {
        auto* at = reinterpret_cast<std::uint8_t*>(address(index));
        if (at + bytes > m_start + 2 * m_span) throw std::runtime_error("a placement outside the reservation");
        if (mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            throw std::runtime_error("cannot map memory in the reservation");
        return {at, bytes};
    }
    // Gives the memory's pages back; the addresses stay reserved.
    void release(std::span<std::uint8_t> memory) {
        mmap(memory.data(), memory.size(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    }

private:
    std::size_t m_span;
    std::uint8_t* m_start;
};

// The slot of igzip's level-1 hash table for a 32-bit word: its CRC-32C, cut to the table's size.
std::uint32_t level1_slot(std::uint32_t word) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(word >> (8 * i));
    return crc32_iscsi(bytes, 4, 0) & (IGZIP_LVL1_HASH_SIZE - 1);
}

// The bytes depend on the rows alone. igzip 2.30's x86 level-1 body (isal_deflate_icf_body_hash_hist_*),
// starting a stream without history, files the stream's third byte under the hash of bits 16 to 47 of
// the stream state's address. Where that is the slot of the first four bytes, the next row, which starts
// like the first, misses its match and the file comes out two bytes longer. The state is laid at a
// spread of 64 KiB steps, those places among them, and at an offset within a step. Over 2^15 steps from
// a multiple of their span, bits 16 to 30 take every value, and their CRC-32C every slot.
TEST(PngEncoder, BytesDoNotDependOnWhereItsStateLies) {
    auto canvas = make_canvas(64, 24);
    paint_flat(*canvas);
    common::Result<std::string> const usual = encode(*canvas);
    ASSERT_TRUE(usual.ok()) << usual.error().message;
    support::DecodedPng const png = support::decode_png(usual.value());
    ASSERT_TRUE(png.ok()) << png.error;
    ASSERT_EQ(support::first_difference(png, *canvas), "");

    // The filter byte, then the first pixel.
    std::uint8_t const* const first_row = canvas->row_data(0);
    std::uint32_t const opening_slot =
        level1_slot(first_row[0] << 8 | first_row[1] << 16 | std::uint32_t{first_row[2]} << 24);

    constexpr std::size_t steps = std::size_t{1} << 15;
    std::size_t const bytes = picture::PngEncoder::memory_bytes() + Reservation::step;
    Reservation reservation(steps);
    int forced = 0;
    for (std::size_t index = 0; index < steps; ++index) {
        bool const forcing = level1_slot(static_cast<std::uint32_t>(reservation.address(index) >> 16)) == opening_slot;
        if (!forcing && index % 769 != 0) continue;
        forced += forcing;
        for (std::size_t offset : {std::size_t{0}, std::size_t{4096} + 192}) {
            SCOPED_TRACE("step " + std::to_string(index) + (forcing ? " (forcing)" : "") + ", offset " +
                         std::to_string(offset));
            std::span<std::uint8_t> const memory = reservation.place(index, bytes);
            common::Result<std::string> const file = encode(*canvas, memory.subspan(offset));
            reservation.release(memory);
            ASSERT_TRUE(file.ok()) << file.error().message;
            EXPECT_EQ(file.value(), usual.value());
        }
    }
    EXPECT_GT(forced, 0) << "no placement gave the slot of the first four bytes";
}

// The header is what the program has always written: 800 x 1,060, depth 8, RGB, methods 0.
TEST(PngEncoder, WritesTheSignatureAndHeaderItHasAlwaysWritten) {
    auto canvas = make_canvas(800, 1060);
    paint_marks(*canvas);
    common::Result<std::string> const file = encode(*canvas);
    ASSERT_TRUE(file.ok());
    constexpr std::string_view signature_and_header{
        "\x89PNG\r\n\x1a\n"
        "\0\0\0\x0dIHDR\0\0\x03\x20\0\0\x04\x24\x08\x02\0\0\0\x0a\x24\xed\xa7", 33};
    EXPECT_EQ(file.value().substr(0, 33), signature_and_header);
}

TEST(PngEncoder, RefusesSizesNoPngCanHave) {
    auto const none = [](std::span<std::uint8_t const>) { return common::success(); };
    for (auto const& [width, height] : {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{1u, 0x8000'0000u},
                                              std::pair{0x5555'5556u, 1u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_FALSE(picture::PngEncoder::create(width, height, none).ok());
    }
}

// A sink that refuses bytes fails the encoding with its own words, at once and from then on: the
// first full chunk of a large picture, or the whole file of a small one at the end.
TEST(PngEncoder, ARefusedWriteIsKept) {
    struct Case { char const* name; std::uint32_t height; bool fails_in_rows; };
    Case const cases[] = {{"small picture", 20, false}, {"large picture", 1000, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = make_canvas(800, c.height);
        paint_noise(*canvas);
        int calls = 0;
        auto refuse = [&calls](std::span<std::uint8_t const>) {
            ++calls;
            return common::Status{common::Error{"No space left on device"}};
        };
        auto encoder = picture::PngEncoder::create(800, c.height, refuse);
        ASSERT_TRUE(encoder.ok());
        common::Status status = common::success();
        for (int row = 0; row < static_cast<int>(c.height) && status.ok(); ++row)
            status = encoder.value()->write_row(canvas->row_data(row));
        EXPECT_EQ(status.ok(), !c.fails_in_rows);
        if (status.ok()) status = encoder.value()->finish();
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, "No space left on device");
        EXPECT_FALSE(encoder.value()->finish().ok());
        EXPECT_EQ(calls, 1);
    }
}

// The tests' decoder must catch a broken file: a wrong CRC in any chunk, or image data that no longer
// inflates to the rows although its CRC was made to match.
TEST(PngDecoder, RejectsWrongCrcsAndBrokenData) {
    std::string const good = small_file();
    ASSERT_TRUE(support::decode_png(good).ok());
    std::size_t const idat = 8 + 25;
    std::size_t const idat_length = good.size() - idat - 12 - 12;
    std::size_t const iend = good.size() - 12;

    // IDAT's CRC made right again after its data is changed.
    auto const fix_crc = [&](std::string& file) {
        auto const* bytes = reinterpret_cast<Bytef const*>(file.data() + idat + 4);
        uLong const crc = crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(4 + idat_length));
        for (int i = 0; i < 4; ++i) file[idat + 8 + idat_length + i] = static_cast<char>(crc >> (24 - 8 * i));
    };
    struct Case { char const* name; std::size_t byte; bool crc_fixed; char const* problem; };
    Case const cases[] = {
        {"IHDR's CRC", 8 + 8 + 13, false, "chunk IHDR at byte 8 has a wrong CRC"},
        {"IDAT's CRC", idat + 8 + idat_length, false, "chunk IDAT at byte 33 has a wrong CRC"},
        {"IEND's CRC", iend + 8, false, "chunk IEND at byte"},
        {"IDAT's data", idat + 8 + idat_length / 2, false, "chunk IDAT at byte 33 has a wrong CRC"},
        {"IDAT's data, CRC made to match", idat + 8 + idat_length / 2, true, ""},
        {"the Adler-32, CRC made to match", idat + 8 + idat_length - 1, true, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string broken = good;
        broken[c.byte] = static_cast<char>(broken[c.byte] ^ 0x10);
        if (c.crc_fixed) fix_crc(broken);
        support::DecodedPng const png = support::decode_png(broken);
        ASSERT_FALSE(png.ok());
        expect_contains(png.error, c.problem);
    }
}

// pngcheck's verdict, read past whatever else it prints, still fails a file that is not sound.
TEST(Pngcheck, FailsWhatIsBroken) {
    std::string const good = small_file();
    std::string wrong_crc = good;
    wrong_crc[8 + 8 + 13] = static_cast<char>(wrong_crc[8 + 8 + 13] ^ 0x10);
    struct Case { char const* name; std::string file; bool passes; };
    Case const cases[] = {
        {"the file as written", good, true},
        {"IHDR's CRC", wrong_crc, false},
        {"cut inside IDAT", good.substr(0, good.size() / 2), false},
        {"no IEND", good.substr(0, good.size() - 12), false},
        {"not a PNG", "1:2\n2:1\n", false},
    };
    support::TempDir dir;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("graph.png", c.file);
        EXPECT_EQ(support::pngcheck_problem(dir / "graph.png").empty(), c.passes);
    }
}

// What pngcheck prints around its verdict differs between releases; the verdict is read the same.
TEST(Pngcheck, VerdictWhateverElseItPrints) {
    std::string const ok = "OK: graph.png (800x1060, 24-bit RGB, non-interlaced, 97.9%).\n";
    std::string const zlib_warning = "zlib warning:  different version (expected 1.2.13, using 1.3.1)\n\n";
    struct Case { char const* name; int status; std::string output; bool passes; };
    Case const cases[] = {
        {"the verdict alone", 0, ok, true},
        {"after a warning about zlib", 0, zlib_warning + ok, true},
        {"an OK line but a failing status", 1 << 8, zlib_warning + ok, false},
        {"an error", 2 << 8, "graph.png  CRC error in chunk IHDR\nERROR: graph.png\n", false},
        {"OK only inside a line", 0, "graph.png  said OK: nothing\n", false},
        {"nothing", 0, "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(support::pngcheck_problem(c.status, c.output).empty(), c.passes);
    }
}

}  // namespace
