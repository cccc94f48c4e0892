// graph.png's two checksums against zlib's, the reference: the native build's directly, and the
// WebAssembly build's (its Adler-32 in vectors of its own, its CRC-32 libdeflate's) through its
// checksum tool under Node.js, which scripts/web-test.sh names in LOOPGRAPH_WEB_CHECKSUMS; without it
// those skip. Every length up to 64 KiB from every alignment, and long inputs, whole and in parts.

#include "picture/png/checksums.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/run_app.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t longest_prefix = 65536;  // as tests/web/checksums_main.cpp has them
constexpr std::size_t offsets = 64;
constexpr std::size_t part_lengths[] = {1, 63, 64, 65, 127, 4095, 32768, 32769, 100000, 7};

std::uint32_t zlib_adler32(std::vector<std::uint8_t> const& bytes, std::size_t from, std::size_t count) {
    return static_cast<std::uint32_t>(adler32_z(adler32_z(0, nullptr, 0), bytes.data() + from, count));
}
std::uint32_t zlib_crc32(std::vector<std::uint8_t> const& bytes, std::size_t from, std::size_t count) {
    return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data() + from, count));
}

// The inputs that break a summing shortcut: bytes of every value, every byte at its largest (the sums'
// worst case for overflow), and rows of a picture, long runs of one colour with a few marks.
struct Input {
    char const* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Input> inputs() {
    std::vector<std::uint8_t> noise(3 << 20);
    std::uint64_t state = 88172645463325252;
    for (std::uint8_t& byte : noise) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        byte = static_cast<std::uint8_t>(state >> 32);
    }
    std::vector<std::uint8_t> rows;
    for (int row = 0; row < 1200; ++row) {
        rows.push_back(0);  // the filter byte
        for (int column = 0; column < 800; ++column) {
            bool const mark = (row + column) % 97 < 3;
            rows.insert(rows.end(), {std::uint8_t(mark ? 250 : 38), std::uint8_t(mark ? 249 : 38), std::uint8_t(mark ? 245 : 36)});
        }
    }
    return {{"noise", std::move(noise)}, {"every byte 255", std::vector<std::uint8_t>(9 << 20, 0xFF)}, {"rows", std::move(rows)}};
}

// The lines the tool prints for the bytes, by zlib.
std::string expected_lines(std::vector<std::uint8_t> const& bytes) {
    std::ostringstream lines;
    char line[64];
    for (std::size_t length = 0; length <= longest_prefix && length % offsets + length <= bytes.size(); ++length) {
        std::snprintf(line, sizeof line, "%zu %08x %08x\n", length, zlib_adler32(bytes, length % offsets, length),
                      zlib_crc32(bytes, length % offsets, length));
        lines << line;
    }
    std::snprintf(line, sizeof line, "whole %08x %08x\n", zlib_adler32(bytes, 0, bytes.size()), zlib_crc32(bytes, 0, bytes.size()));
    lines << line;
    // In parts, zlib's sums go on from where they stood as the tool's do.
    uLong adler = adler32_z(0, nullptr, 0), crc = crc32_z(0, nullptr, 0);
    for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
        std::size_t const count = std::min(bytes.size() - at, part_lengths[i % std::size(part_lengths)]);
        adler = adler32_z(adler, bytes.data() + at, count);
        crc = crc32_z(crc, bytes.data() + at, count);
        at += count;
    }
    std::snprintf(line, sizeof line, "parts %08x %08x\n", static_cast<unsigned>(adler), static_cast<unsigned>(crc));
    lines << line;
    return lines.str();
}

// The first line where two listings part, or an empty string.
std::string first_difference(std::string const& got, std::string const& want) {
    std::istringstream a(got), b(want);
    std::string line_a, line_b;
    for (int number = 1;; ++number) {
        bool const more_a = static_cast<bool>(std::getline(a, line_a));
        bool const more_b = static_cast<bool>(std::getline(b, line_b));
        if (!more_a && !more_b) return {};
        if (line_a != line_b || more_a != more_b)
            return "line " + std::to_string(number) + ": got \"" + (more_a ? line_a : "(none)") + "\", zlib gives \"" +
                   (more_b ? line_b : "(none)") + "\"";
    }
}

TEST(Checksums, AgreeWithZlib) {
    for (Input const& input : inputs()) {
        SCOPED_TRACE(input.name);
        std::vector<std::uint8_t> const& bytes = input.bytes;
        for (std::size_t length = 0; length <= longest_prefix; length += length < 300 ? 1 : 997) {
            std::span<std::uint8_t const> const part{bytes.data() + length % offsets, length};
            ASSERT_EQ(picture::adler32(picture::adler32_start, part), zlib_adler32(bytes, length % offsets, length)) << length;
            ASSERT_EQ(picture::crc32(picture::crc32_start, part), zlib_crc32(bytes, length % offsets, length)) << length;
        }
        EXPECT_EQ(picture::adler32(picture::adler32_start, bytes), zlib_adler32(bytes, 0, bytes.size()));
        EXPECT_EQ(picture::crc32(picture::crc32_start, bytes), zlib_crc32(bytes, 0, bytes.size()));
    }
}

TEST(Checksums, WebAssemblyAgreesWithZlib) {
    char const* const tool = std::getenv("LOOPGRAPH_WEB_CHECKSUMS");
    if (tool == nullptr) GTEST_SKIP() << "LOOPGRAPH_WEB_CHECKSUMS does not name the WebAssembly's checksum tool";
    for (Input const& input : inputs()) {
        SCOPED_TRACE(input.name);
        support::TempDir dir;
        dir.write("bytes", std::string(input.bytes.begin(), input.bytes.end()));
        support::RunOptions options;
        options.shell_command = std::string("exec node '") + tool + "' bytes";
        support::RunResult const run = support::run_app(dir.path(), options);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        std::string const difference = first_difference(run.out, expected_lines(input.bytes));
        EXPECT_TRUE(difference.empty()) << difference;
    }
}

}  // namespace
