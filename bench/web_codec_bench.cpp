// What the picture's checksums and deflate cost in WebAssembly, for the choices bench/README.md records:
// the checksums the program takes (picture::adler32, picture::crc32) against ISA-L's portable ones and
// libdeflate's, and ISA-L's deflate at levels 0 to 2 in batches of several sizes against libdeflate's,
// which compresses whole buffers only (here cut into pieces of 1 MiB, as a picture streamed would have
// to be). Built on demand in the WebAssembly build:
//
//   cmake --build build/wasm --target loopgraph_codec_bench
//   node build/wasm/loopgraph-codec-bench.js ROWS     ROWS: a picture's filtered rows, its zlib stream
//                                                     inflated (bench/README.md says how)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include <isa-l.h>
#include <libdeflate.h>

#include "picture/png/checksums.h"

namespace {

using Bytes = std::span<std::uint8_t const>;

template <class Work>
double milliseconds(Work&& work) {
    auto const start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each checksum over 1 GiB: a buffer of 256 KiB, four thousand times, as the encoder sums its batches.
void checksums() {
    std::vector<std::uint8_t> buffer(256 << 10);
    std::uint32_t state = 1;
    for (std::uint8_t& byte : buffer) {
        state = state * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    Bytes const bytes{buffer};
    constexpr int rounds = 4096;
    auto const run = [&](char const* name, auto&& sum, std::uint32_t start) {
        std::uint32_t value = start;
        double const ms = milliseconds([&] {
            for (int i = 0; i < rounds; ++i) value = sum(value, bytes);
        });
        std::printf("%-28s %8.1f ms a GiB, %.1f GB/s  (%08x)\n", name, ms, 1.073741824e3 / ms, value);
    };
    run("adler32: the program's", [](std::uint32_t v, Bytes b) { return picture::adler32(v, b); }, 1);
    run("adler32: ISA-L's", [](std::uint32_t v, Bytes b) { return isal_adler32(v, b.data(), b.size()); }, 1);
    run("adler32: libdeflate's", [](std::uint32_t v, Bytes b) {
        return static_cast<std::uint32_t>(libdeflate_adler32(v, b.data(), b.size()));
    }, 1);
    run("crc32: the program's", [](std::uint32_t v, Bytes b) { return picture::crc32(v, b); }, 0);
    run("crc32: ISA-L's", [](std::uint32_t v, Bytes b) { return crc32_gzip_refl(v, b.data(), b.size()); }, 0);
}

// ISA-L's stream over the rows, batch bytes at a time, as the encoder hands them over.
void isal_deflate_rows(Bytes rows, std::uint32_t level, std::size_t batch) {
    std::size_t const level_bytes = level == 0 ? 0 : level == 1 ? ISAL_DEF_LVL1_DEFAULT : ISAL_DEF_LVL2_DEFAULT;
    std::vector<std::uint8_t> level_buffer(level_bytes), out(4 << 20);
    isal_zstream stream{};
    isal_deflate_init(&stream);
    stream.level = level;
    stream.level_buf = level_buffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(level_bytes);
    std::size_t compressed = 0;
    double const ms = milliseconds([&] {
        for (std::size_t at = 0; at < rows.size(); at += batch) {
            Bytes const part = rows.subspan(at, std::min(batch, rows.size() - at));
            stream.next_in = const_cast<std::uint8_t*>(part.data());
            stream.avail_in = static_cast<std::uint32_t>(part.size());
            stream.end_of_stream = at + part.size() == rows.size();
            do {
                stream.next_out = out.data();
                stream.avail_out = static_cast<std::uint32_t>(out.size());
                isal_deflate(&stream);
                compressed += out.size() - stream.avail_out;
            } while (stream.avail_in != 0 || (stream.end_of_stream && stream.internal_state.state != ZSTATE_END));
        }
    });
    std::printf("ISA-L level %u, batches of %4zu KiB %8.1f ms %12zu bytes\n", level, batch >> 10, ms, compressed);
}

void libdeflate_rows(Bytes rows, int level) {
    constexpr std::size_t piece = 1 << 20;
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(level);
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, piece));
    std::size_t compressed = 0;
    double const ms = milliseconds([&] {
        for (std::size_t at = 0; at < rows.size(); at += piece) {
            Bytes const part = rows.subspan(at, std::min(piece, rows.size() - at));
            compressed += libdeflate_deflate_compress(compressor, part.data(), part.size(), out.data(), out.size());
        }
    });
    libdeflate_free_compressor(compressor);
    std::printf("libdeflate level %d, pieces of 1 MiB  %8.1f ms %12zu bytes\n", level, ms, compressed);
}

}  // namespace

int main(int argc, char** argv) {
    checksums();
    if (argc < 2) return 0;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> const rows{std::istreambuf_iterator<char>(in), {}};
    std::printf("%zu bytes of rows\n", rows.size());
    for (std::uint32_t const level : {1u, 0u, 2u})
        for (std::size_t const batch : {std::size_t{256} << 10, std::size_t{1} << 20, std::size_t{4} << 20})
            isal_deflate_rows(rows, level, batch);
    for (int const level : {1, 2}) libdeflate_rows(rows, level);
    return 0;
}
