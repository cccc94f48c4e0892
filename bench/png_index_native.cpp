// The index of a PNG's rows natively, for the figures of its spacing: for each spacing given (bytes of
// rows between restart points), the one pass over the file in memory, fed in slices of 1 MiB as the page
// feeds it (the median of three), the points and the index's memory, and 200 jumps of a band of 1,000
// rows at places from a fixed generator, decoded from the nearest point (p50 and p95).
//
//   png_index_native PICTURE.png [SPACING ...]     (4 MiB, the spacing chosen, by default)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "png_index/png_index.h"
#include "png_index/row_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

common::Result<png_index::PngIndex> index_of(std::span<std::uint8_t const> file, png_index::Spacing spacing) {
    constexpr std::size_t slice = std::size_t{1} << 20;
    png_index::PngIndexer indexer(spacing);
    for (std::size_t at = 0; at < file.size(); at += slice)
        if (common::Status fed = indexer.feed(file.subspan(at, std::min(slice, file.size() - at))); !fed.ok()) return fed.error();
    return indexer.finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_index_native PICTURE.png [SPACING ...]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> const file{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::uint64_t> spacings;
    for (int i = 2; i < argc; ++i) spacings.push_back(std::strtoull(argv[i], nullptr, 10));
    if (spacings.empty()) spacings.push_back(png_index::default_spacing.inflated_bytes);
    std::printf("| spacing, bytes | points | index, MiB | pass, ms | jump p50, ms | jump p95, ms |\n|--:|--:|--:|--:|--:|--:|\n");
    for (std::uint64_t const spacing : spacings) {
        std::vector<double> passes;
        common::Result<png_index::PngIndex> index = common::Error{""};
        for (int round = 0; round < 3; ++round) {
            Clock::time_point const start = Clock::now();
            index = index_of(file, {spacing});
            passes.push_back(ms_since(start));
            if (!index.ok()) {
                std::fprintf(stderr, "%s\n", index.error().message.c_str());
                return 1;
            }
        }
        std::sort(passes.begin(), passes.end());
        png_index::PngIndex const& ix = index.value();
        std::uint32_t const band = std::min<std::uint32_t>(1000, ix.header.height);
        std::mt19937 random(12345);
        std::vector<double> jumps;
        std::uint64_t checksum = 0;
        for (int k = 0; k < 200; ++k) {
            auto const first = static_cast<std::uint32_t>(random() % (ix.header.height - band + 1));
            Clock::time_point const start = Clock::now();
            auto reader = png_index::RowReader::start(ix, first, first + band, [&](std::uint32_t, std::span<std::uint8_t const> rgb) {
                checksum += rgb[0];
            });
            if (!reader.ok() || !reader.value()->feed(std::span{file}.subspan(reader.value()->read_from())).ok()) return 1;
            jumps.push_back(ms_since(start));
        }
        std::sort(jumps.begin(), jumps.end());
        std::printf("| %llu | %zu | %.1f | %.0f | %.1f | %.1f |\n", static_cast<unsigned long long>(spacing), ix.points.size(),
                    static_cast<double>(ix.memory_bytes()) / (1 << 20), passes[1], jumps[100], jumps[189]);
        std::fflush(stdout);
        if (checksum == 0) std::printf("(no rows)\n");
    }
}
