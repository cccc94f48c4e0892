/*
 * Saves canvases as PNG files in temporary directories and judges the result from outside: the
 * file is decoded and compared with the canvas or handed to pngcheck, and a failed save must carry
 * the path and the system's error text. Whole canvases go through support::write_png; one test
 * drives picture::PngFile by hand, with create(), write_row() for each row from the top, then
 * finish(). Noise cannot be compressed, so an 800-pixel row costs about 2,401 bytes (800 * 3 and a
 * filter byte) and the height sets how much must reach the disk.
 */
#include "picture/png/png_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "picture/paint/canvas.h"
#include "picture/png/png_encode.h"
#include "picture/png/png_testing.h"
#include "support/png_read.h"
#include "support/png_write.h"
#include "support/run_app.h"
#include "support/temp_dir.h"

namespace {

using picture::Canvas;
using png_testing::expect_contains;
using png_testing::make_canvas;
using png_testing::paint_marks;
using png_testing::paint_noise;

// ASSERT_TRUE needs a void function and returns from this helper alone; the calling test carries
// on after a failure here.
void write_junk(std::filesystem::path const& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
    ASSERT_TRUE(out.good());
}

TEST(PngFile, WritesAFileThatDecodesToTheCanvas) {
    struct Case {
        char const* name;
        std::uint32_t width, height;
        void (*paint)(Canvas&);
    };
    Case const cases[] = {
        {"one pixel", 1, 1, paint_marks},
        {"odd width", 7, 5, paint_marks},
        {"no good loop", 800, 940, paint_marks},
        {"one good loop", 800, 980, paint_marks},
        {"incompressible", 800, 700, paint_noise},
    };
    support::TempDir dir;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = make_canvas(c.width, c.height);
        c.paint(*canvas);
        // The cases share one path, so each one after the first also overwrites the picture before
        // it.
        auto const path = dir / "graph.png";
        common::Status const status = support::write_png(*canvas, path.string());
        ASSERT_TRUE(status.ok()) << status.error().message;

        support::DecodedPng const png = support::read_png_file(path);
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(support::format_problem(png, c.width, c.height), "");
        EXPECT_EQ(support::first_difference(png, *canvas), "");
    }
}

TEST(PngFile, PngcheckPassesAFileOfSeveralChunks) {
    support::TempDir dir;
    auto const path = dir / "graph.png";
    auto canvas = make_canvas(800, 1000);
    paint_noise(*canvas);
    ASSERT_TRUE(support::write_png(*canvas, path.string()).ok());
    // Keeps the test honest if the chunk size grows: 1,000 rows of noise are about 2.4 MB, and a
    // file no longer than two chunks' data might not exercise the split.
    ASSERT_GT(std::filesystem::file_size(path), 2 * picture::png_idat_bytes);
    EXPECT_EQ(support::pngcheck_problem(path), "");
}

TEST(PngFile, ReplacesALongerFileCompletely) {
    support::TempDir dir;
    auto const path = dir / "graph.png";
    // 3 MiB is 3,145,728 bytes, while 940 rows come to 2,256,940 even before compression, so the
    // new picture is sure to be the shorter one.
    write_junk(path, std::size_t{3} << 20);
    auto canvas = make_canvas(800, 940);
    paint_marks(*canvas);

    common::Status const status = support::write_png(*canvas, path.string());
    ASSERT_TRUE(status.ok()) << status.error().message;
    // The reader refuses bytes after IEND, so leftovers of the old file would fail here.
    support::DecodedPng const png = support::read_png_file(path);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(support::first_difference(png, *canvas), "");
}

TEST(PngFile, FailuresNameTheFileAndTheCause) {
    struct Case {
        char const* name;
        std::string file;  // relative to the temp dir unless absolute
        std::uint32_t height;
        int error_number;
    };
    // /dev/full fails at the final flush for a small picture and inside the encoder for a large one.
    Case const cases[] = {
        {"directory of that name", "graph.png", 20, EISDIR},
        {"missing directory", "missing/graph.png", 20, ENOENT},
        {"disk full, small picture", "/dev/full", 20, ENOSPC},
        {"disk full, large picture", "/dev/full", 800, ENOSPC},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        // Blocks the name for the first case only; the parent directory "missing" is never made,
        // and the /dev/full cases ignore the directory.
        std::filesystem::create_directory(dir / "graph.png");
        std::string const file = (dir / c.file).string();
        auto canvas = make_canvas(800, c.height);
        // Noise keeps the two full-disk cases apart: 20 rows are about 48 KB, 800 rows about 1.9
        // MB. A flat picture would shrink so far that both could fail at the same point.
        paint_noise(*canvas);

        common::Status const status = support::write_png(*canvas, file);
        ASSERT_FALSE(status.ok());
        expect_contains(status.error().message, file);
        expect_contains(status.error().message, std::strerror(c.error_number));
    }
}

TEST(PngFile, FailsInAReadOnlyDirectory) {
    support::TempDir dir;
    auto const locked = dir / "locked";
    std::filesystem::create_directory(locked);
    // Without the write bit no file can be created inside, while the execute bit still lets the
    // path be resolved, so the error is EACCES.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root passes this check whatever the mode bits say, and the save below would then succeed.
    if (access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write to read-only directories";

    std::string const file = (locked / "graph.png").string();
    common::Status const status = support::write_png(*make_canvas(8, 8), file);
    ASSERT_FALSE(status.ok());
    expect_contains(status.error().message, file);
    expect_contains(status.error().message, std::strerror(EACCES));
}

// The program ignores SIGXFSZ, so a file size limit shows up as a failed write, which must fail the file
// with the system's own words for it.
TEST(PngFileDeathTest, FileSizeLimitFailsTheFile) {
    // The thread-safe style starts the test binary again, which only the emulator could run.
    GTEST_FLAG_SET(death_test_style, support::under_emulator() ? "fast" : "threadsafe");
    support::TempDir dir;
    std::string const file = (dir / "graph.png").string();
    // Runs in the death test's child process, so the ignored signal and the lowered limit do not
    // reach other tests. Exit codes tell the outcomes apart: 2 for a limit that could not be set,
    // 0 for a save that wrongly succeeded, 1 for the expected failure.
    auto const save_under_limit = [&file] {
        std::signal(SIGXFSZ, SIG_IGN);
        // 65,536 bytes against roughly 960,000 for 400 rows of noise, so the limit is hit well
        // before the picture ends.
        rlimit const limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        auto canvas = make_canvas(800, 400);
        paint_noise(*canvas);
        common::Status const status = support::write_png(*canvas, file);
        if (status.ok()) std::_Exit(0);
        // stderr is unbuffered, so the message gets out although _Exit flushes no streams.
        std::fprintf(stderr, "%s\n", status.error().message.c_str());
        std::_Exit(1);
    };
    EXPECT_EXIT(save_under_limit(), testing::ExitedWithCode(1), "^cannot write .*graph.png: File too large\n$");
}

// Rows go in one at a time and the file is whole only once finish() says so; miscounted rows fail it.
TEST(PngFile, TakesExactlyItsRowsThenFinishes) {
    support::TempDir dir;
    auto const path = dir / "graph.png";
    auto canvas = make_canvas(16, 16);
    paint_marks(*canvas);
    struct Case { char const* name; int rows; char const* failure; };
    Case const cases[] = {
        {"all rows", 16, nullptr},
        {"a row short", 15, "only 15 of 16 rows"},
        {"a row too many", 17, "more rows than its height"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto created = picture::PngFile::create(path.string(), 16, 16);
        ASSERT_TRUE(created.ok()) << created.error().message;
        picture::PngFile& png = *created.value();
        common::Status status = common::success();
        // The modulo keeps the seventeenth row inside the canvas by sending row 0 again. Stopping
        // at the first failure preserves its message for the checks below.
        for (int row = 0; row < c.rows && status.ok(); ++row) status = png.write_row(canvas->row_data(row % 16));
        // With 15 rows each write succeeds, so the shortage can only come to light here.
        if (status.ok()) status = png.finish();
        if (!c.failure) {
            ASSERT_TRUE(status.ok()) << status.error().message;
            // Read while the PngFile still exists: finish() itself must have put the bytes in the
            // file, not the destructor.
            support::DecodedPng const decoded = support::read_png_file(path);
            ASSERT_TRUE(decoded.ok());
            EXPECT_EQ(support::first_difference(decoded, *canvas), "");
            EXPECT_FALSE(png.finish().ok()) << "finished twice";
        } else {
            ASSERT_FALSE(status.ok());
            expect_contains(status.error().message, c.failure);
            // After the short count this row would be the sixteenth, yet it must be refused: a
            // failed finish() cannot be made good by a late row.
            EXPECT_FALSE(png.write_row(canvas->row_data(0)).ok()) << "a failure is kept";
        }
    }
}

// A canvas that stands for rows further down a picture is written as a picture of its own.
TEST(PngFile, ACanvasOfLaterRowsIsAPictureOfItsOwn) {
    support::TempDir dir;
    auto const path = dir / "graph.png";
    // The third argument places the band at row 865 of a larger picture; the file must still have
    // just 40 rows.
    auto made = Canvas::create(800, 40, 865);
    ASSERT_TRUE(made.ok());
    Canvas& band = *made.value();
    paint_noise(band);
    ASSERT_TRUE(support::write_png(band, path.string()).ok());
    support::DecodedPng const png = support::read_png_file(path);
    ASSERT_TRUE(png.ok());
    // Checked before the bytes because the length compared comes from the decoded picture: 800 *
    // 40 * 3 = 96,000 when the size is right, and more would read past the band.
    ASSERT_EQ(png.height, 40u);
    EXPECT_EQ(std::memcmp(png.rgb.data(), band.data(), png.rgb.size()), 0);
}

}  // namespace
