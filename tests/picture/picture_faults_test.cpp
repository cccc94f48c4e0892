// The picture phase failing inside the real program: a graph.png that cannot be written, a full disk, a
// system without a usable font, a canvas too large for memory. Each run must stop with "Failed to draw
// graph" and 101 after printing exactly what a good run prints before its closing lines, must not be
// killed by a signal, and must leave behind the file the failure allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <unistd.h>

#include "graph_data/graph_data.h"
#include "picture/text/font_lookup.h"
#include "picture/chart/frame.h"
#include "picture/chart/layout.h"
#include "picture/chart/style.h"
#include "support/fonts.h"
#include "support/png_read.h"
#include "support/run_app.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

namespace {

using support::RunOptions;
using support::RunResult;
using support::TempDir;
using support::closing_lines;
using support::worked_example;

constexpr std::uint32_t worked_example_height = 1060;  // three loops: four lines of loop list text
constexpr char stop_prefix[] = "Failed to draw graph: ";

bool ends_with(std::string const& text, std::string const& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every case runs the worked example; a good run of it, in a folder of its own, says what the failing
// run must have printed and how large the picture is.
class PictureFault : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("Data.txt", worked_example);
        TempDir good_dir;
        good_dir.write("Data.txt", worked_example);
        RunResult const good = support::run_app(good_dir.path());
        ASSERT_EQ(good.exit_status, 0) << good.err;
        ASSERT_TRUE(ends_with(good.out, closing_lines)) << good.out;
        report = good.out.substr(0, good.out.size() - std::string_view(closing_lines).size());
        good_png_bytes = std::filesystem::file_size(good_dir / "graph.png");
    }

    // Stopped by the picture phase, with the cause on one line of standard error.
    void expect_stopped(RunResult const& result, std::string const& cause) const {
        EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
        EXPECT_EQ(result.exit_status, 101);
        EXPECT_EQ(result.out, report);
        EXPECT_EQ(result.err.rfind(stop_prefix, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(cause), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }

    TempDir dir;
    std::string report;
    std::uintmax_t good_png_bytes = 0;
};

TEST_F(PictureFault, ADirectoryNamedGraphPngStopsTheRunAndStays) {
    std::filesystem::create_directory(dir / "graph.png");
    expect_stopped(support::run_app(dir.path()), "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "graph.png"));
}

// A run as root may write anywhere, so the program runs as an unprivileged user then; whether that user
// can run it at all, and whether the folder really refuses it, are tried first, as that user, rather
// than assumed.
TEST_F(PictureFault, AReadOnlyFolderStopsTheRunWithoutAFile) {
    constexpr unsigned unprivileged_user = 65534;  // "nobody" on Debian
    RunOptions options;
    if (::geteuid() == 0) options.user_id = unprivileged_user;
    // Under an emulator the program may load a library from the build folder, which another user
    // cannot reach when the checkout is in root's home.
    TempDir open_dir;
    std::filesystem::permissions(open_dir.path(), std::filesystem::perms::all);
    open_dir.write("Data.txt", worked_example);
    RunResult const runs = support::run_app(open_dir.path(), options);
    if (runs.exit_status != 0) GTEST_SKIP() << "cannot run the program as an unprivileged user: " << runs.err;

    constexpr auto read_only = static_cast<std::filesystem::perms>(0555);  // others too must enter it
    std::filesystem::permissions(dir.path(), read_only);
    RunOptions probe = options;
    probe.shell_command = "(: > probe) 2>/dev/null && exit 3; test -r Data.txt || exit 4; exit 0";
    int const probed = support::run_app(dir.path(), probe).exit_status;
    if (probed == 3) GTEST_SKIP() << "this user can write to a read-only folder";
    if (probed != 0) GTEST_SKIP() << "cannot run the program as an unprivileged user (status " << probed << ")";

    expect_stopped(support::run_app(dir.path(), options), "Permission denied");
    EXPECT_FALSE(std::filesystem::exists(dir / "graph.png"));
}

// The file size limit makes the disk full at an exact byte: in the signature, just after the header
// chunk, inside the image data, and one byte short of the end. The file is buffered whole, so each
// of these must be caught where the buffer is flushed and the file closed.
TEST_F(PictureFault, ADiskFullAtAnyByteOfThePictureStopsTheRun) {
    constexpr std::size_t signature_and_header = 8 + 25;
    std::size_t const limits[] = {1, signature_and_header, 4096, good_png_bytes - 1};
    for (std::size_t const limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(good_png_bytes));
        ASSERT_LT(limit, good_png_bytes);
        expect_stopped(support::run_app(dir.path(), {.file_size_limit = limit}), "File too large");
        EXPECT_LE(std::filesystem::file_size(dir / "graph.png"), limit);
    }
}

TEST_F(PictureFault, ExistingPictureIsReplacedByAShorterOne) {
    constexpr std::size_t old_bytes = std::size_t{3} << 20;
    ASSERT_GT(old_bytes, good_png_bytes);
    dir.write("graph.png", std::string(old_bytes, 'x'));
    RunResult const result = support::run_app(dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, report + closing_lines);
    EXPECT_EQ(std::filesystem::file_size(dir / "graph.png"), good_png_bytes);
    // The reader refuses bytes after IEND.
    support::DecodedPng const png = support::read_png_file(dir / "graph.png");
    EXPECT_TRUE(png.ok());
    EXPECT_EQ(png.height, worked_example_height);
}

std::size_t count_pixels(support::DecodedPng const& png, picture::Rgb colour) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 2 < png.rgb.size(); i += 3)
        if (picture::Rgb{png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]} == colour) ++count;
    return count;
}

// The first label is the first text drawn, so the picture stops after the links and the first disc.
TEST_F(PictureFault, NoFontLeavesLinksAndTheFirstDisc) {
    RunResult const result = support::run_app(dir.path(), {.environment = {support::font_config(dir, nullptr)}});
    expect_stopped(result, "sans-serif");

    support::DecodedPng const png = support::read_png_file(dir / "graph.png");
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(png.height, worked_example_height);
    EXPECT_EQ(count_pixels(png, picture::background_colour) + count_pixels(png, picture::mark_colour),
              png.rgb.size() / 3)
        << "no text, no loop colour";

    graph_data::NodeTable const nodes = graph_data::parse_data(worked_example).nodes;
    picture::PositionMap const positions = picture::place_nodes(nodes);
    auto pixel_of = [&](graph_data::Id id) { return *positions.find(id); };
    for (graph_data::NodeView const node : nodes) {
        picture::PixelPoint const from = pixel_of(node.id);
        for (graph_data::Id link : node.links) {
            picture::PixelPoint const to = pixel_of(link);
            for (double t : {0.25, 0.5, 0.75}) {
                auto const column = static_cast<std::uint32_t>(std::lround(from.column + t * (to.column - from.column)));
                auto const row = static_cast<std::uint32_t>(std::lround(from.row + t * (to.row - from.row)));
                SCOPED_TRACE("link " + std::to_string(node.id) + " to " + std::to_string(link) + " at " + std::to_string(t));
                EXPECT_EQ(png.at(column, row), picture::mark_colour);
            }
        }
    }
    // Just inside each disc, on its side away from the circle's centre, where no link line passes.
    constexpr double inside_disc = 25.0;
    for (graph_data::NodeView const node : nodes) {
        picture::PixelPoint const centre = pixel_of(node.id);
        double const dx = centre.column - 400.0, dy = centre.row - 400.0;
        double const length = std::hypot(dx, dy);
        auto const column = static_cast<std::uint32_t>(std::lround(centre.column + inside_disc * dx / length));
        auto const row = static_cast<std::uint32_t>(std::lround(centre.row + inside_disc * dy / length));
        SCOPED_TRACE("disc of node " + std::to_string(node.id));
        bool const first = node.id == nodes[0].id;
        EXPECT_EQ(png.at(column, row), first ? picture::mark_colour : picture::background_colour);
    }
}

// Bytes that fontconfig or FreeType must reject somewhere: not a font at all, or a real face with a
// stretch of noise written over it. Wherever the rejection falls, the run ends cleanly.
TEST_F(PictureFault, BrokenFontFileEndsCleanly) {
    common::Result<picture::FaceFile> const installed = picture::find_sans_serif_faces().bold;
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    std::ifstream in(installed.value().path, std::ios::binary);
    std::string const face_bytes{std::istreambuf_iterator<char>(in), {}};

    struct Case { char const* name; std::size_t keep; std::size_t noise_at; std::size_t noise_bytes; };
    Case const cases[] = {
        {"noise only", 0, 0, 5000},
        {"header cut short", 600, 600, 0},
        {"noise over the tables", face_bytes.size(), 2000, 150000},
        {"noise over the glyph index", face_bytes.size(), 20000, 150000},
        {"noise over the outlines", face_bytes.size(), 300000, 150000},
    };
    std::minstd_rand random(2024);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir run_dir;
        run_dir.write("Data.txt", worked_example);
        std::filesystem::create_directory(run_dir / "fonts");
        std::string font = face_bytes.substr(0, c.keep);
        font.resize(std::max(font.size(), c.noise_at + c.noise_bytes));
        for (std::size_t i = c.noise_at; i < c.noise_at + c.noise_bytes && i < font.size(); ++i)
            font[i] = static_cast<char>(random());
        run_dir.write("fonts/broken.ttf", font);

        RunResult const result = support::run_app(run_dir.path(), {.environment = {support::font_config(run_dir, "fonts")}});
        EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
        if (result.exit_status == 0) {
            EXPECT_EQ(result.out, report + closing_lines);
        } else {
            expect_stopped(result, "");
        }
        // Drawn to the end or stopped part way, the picture is a whole file.
        EXPECT_TRUE(support::read_png_file(run_dir / "graph.png").ok());
    }
}

// Every stretch of a path through a complete graph is a good loop: n ids give (n - 1)(n - 2) / 2 of
// them from a report of only about n^3 / 6 ids.
std::string complete_graph_data(int n) {
    std::string data;
    for (int id = 1; id <= n; ++id) {
        std::string line = std::to_string(id) + ':';
        for (int link = 1; link <= n; ++link)
            if (link != id) line += std::to_string(link) + ',';
        line.back() = '\n';
        data += line;
    }
    for (int id = 1; id <= n; ++id) data += std::to_string(id) + ',';
    data.back() = '\n';
    return data;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// 80 ids: 3,081 loops, a picture of 800 x 124,180 pixels, 298 MB were it held whole. It is streamed, so
// the run fits in the memory that the worked example needs.
TEST(Picture, ATallOneFitsInTheMemoryOfASmallOne) {
    if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
    constexpr std::size_t memory_limit = std::size_t{200'000} << 10;  // as `ulimit -v 200000`
    TempDir small;
    small.write("Data.txt", worked_example);
    RunResult const fits = support::run_app(small.path(), {.address_space_limit = memory_limit});
    ASSERT_EQ(fits.exit_status, 0) << "the limit leaves too little for any run: " << fits.err;

    TempDir dir;
    dir.write("Data.txt", complete_graph_data(80));
    RunResult const result = support::run_app(dir.path(), {.address_space_limit = memory_limit});
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(ends_with(result.out, " \xE2\x80\xA2 Loop (78, 79, 80, 78) is a cycle\n\n" + std::string(closing_lines)))
        << result.out.size();
    support::DecodedPng const png = support::read_png_file(dir / "graph.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(support::format_problem(png, 800, 124180), "");
}

// The disk fills up in the middle of the image data of a tall picture: 1,035 loops.
TEST(Picture, ADiskFullInTheMiddleOfATallOneStopsTheRun) {
    TempDir good_dir;
    good_dir.write("Data.txt", complete_graph_data(47));
    ASSERT_EQ(support::run_app(good_dir.path()).exit_status, 0);
    std::uintmax_t const good_bytes = std::filesystem::file_size(good_dir / "graph.png");
    ASSERT_GT(good_bytes, std::uintmax_t{4} << 20) << "the picture is too small to fill up part way";

    TempDir dir;
    dir.write("Data.txt", complete_graph_data(47));
    std::size_t const limit = good_bytes / 2;
    RunResult const result = support::run_app(dir.path(), {.file_size_limit = limit});
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_EQ(result.err, std::string(stop_prefix) + "cannot write graph.png: File too large\n");
    EXPECT_FALSE(ends_with(result.out, closing_lines));
    EXPECT_LE(std::filesystem::file_size(dir / "graph.png"), limit);
}

// The normal face lacks a usable "7", which only the third line of the loop list text holds: the run
// stops there, and the picture keeps the chart, the first two lines and the start of the third.
TEST_F(PictureFault, TextThatCannotBeDrawnStopsTheRunWithAWholeFile) {
    TempDir run_dir;
    run_dir.write("Data.txt", "1:2\n2:3\n3:1,7\n7:1\n1,2,3,7\n");  // loops 1 2 3 1 and 1 2 3 7 1
    std::string const fonts = support::fonts_with_broken_glyph(run_dir, picture::FontStyle::normal, U'7');

    RunResult const result = support::run_app(run_dir.path(), {.environment = {fonts}});
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_TRUE(ends_with(result.out, " \xE2\x80\xA2 Loop (1, 2, 3, 7, 1) is a cycle\n\n")) << result.out;
    EXPECT_EQ(result.err.rfind(std::string(stop_prefix) + "FT_Load_Glyph failed", 0), 0u) << result.err;

    support::DecodedPng const png = support::read_png_file(run_dir / "graph.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(support::format_problem(png, 800, 1020), "");
    auto const text_in_rows = [&png](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t row = first; row <= last; ++row)
            for (std::uint32_t column = 0; column < png.width; ++column)
                if (png.at(column, row) == picture::Rgb{250, 249, 245}) return true;
        return false;
    };
    EXPECT_TRUE(text_in_rows(825, 864));   // List of loops:
    EXPECT_TRUE(text_in_rows(865, 904));   // the first loop
    EXPECT_TRUE(text_in_rows(905, 944));   // the start of the second
    EXPECT_FALSE(text_in_rows(945, 1019));
    EXPECT_EQ(png.at(300, 930), picture::background_colour) << "past the 7, the line is not drawn";
}

}  // namespace
