// The WebAssembly build's checksums on the bytes of a file, for the native tests to hold against zlib's
// (tests/picture/png/checksums_test.cpp): built beside the Node program, run under Node.js as
// `node loopgraph-checksums.js FILE`, never shipped. It prints, a line each:
//   - for every length L from 0 to 65,536 (as far as the file goes, less 63 bytes): L, then the Adler-32 and
//     the CRC-32 of the L bytes from offset L % 64, each from its starting value;
//   - "whole" and both checksums of the whole file in one call;
//   - "parts" and both of the whole file summed in parts of the lengths part_lengths gives, in turn.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "picture/png/checksums.h"

namespace {

constexpr std::size_t longest_prefix = 65536;
constexpr std::size_t offsets = 64;
// Across a vector block and a reduction round, either side of each.
constexpr std::size_t part_lengths[] = {1, 63, 64, 65, 127, 4095, 32768, 32769, 100000, 7};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loopgraph-checksums FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> const bytes{std::istreambuf_iterator<char>(in), {}};
    std::span<std::uint8_t const> const all{bytes};
    for (std::size_t length = 0; length <= longest_prefix && length % offsets + length <= all.size(); ++length) {
        std::span<std::uint8_t const> const part = all.subspan(length % offsets, length);
        std::printf("%zu %08" PRIx32 " %08" PRIx32 "\n", length, picture::adler32(picture::adler32_start, part),
                    picture::crc32(picture::crc32_start, part));
    }
    std::printf("whole %08" PRIx32 " %08" PRIx32 "\n", picture::adler32(picture::adler32_start, all),
                picture::crc32(picture::crc32_start, all));
    std::uint32_t adler = picture::adler32_start;
    std::uint32_t crc = picture::crc32_start;
    std::span<std::uint8_t const> rest = all;
    for (std::size_t i = 0; !rest.empty(); ++i) {
        std::span<std::uint8_t const> const part = rest.first(std::min(rest.size(), part_lengths[i % std::size(part_lengths)]));
        adler = picture::adler32(adler, part);
        crc = picture::crc32(crc, part);
        rest = rest.subspan(part.size());
    }
    std::printf("parts %08" PRIx32 " %08" PRIx32 "\n", adler, crc);
    return 0;
}
