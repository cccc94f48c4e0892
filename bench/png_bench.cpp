// The program's PNG encoder alone, on the very pixels of a picture the program drew. The file is
// decoded into memory once. Every iteration then encodes the picture again as the program feeds it:
// each stretch of 40 rows is copied into a strip, then its rows go one at a time from that strip into
// PngEncoder, whose bytes go to a sink that only counts them. Only the encoding is timed, not the
// copies into the strip nor any file.
//
//   png_bench PICTURE.png [benchmark flags]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "picture/png/png_encode.h"
#include "picture/page.h"
#include "support/png_decode.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds spent in the encoder, or a failure.
common::Result<double> encode(support::DecodedPng const& picture, std::vector<std::uint8_t>& strip,
                              std::size_t& encoded_bytes) {
    encoded_bytes = 0;
    auto sink = [&encoded_bytes](std::span<std::uint8_t const> bytes) {
        encoded_bytes += bytes.size();
        return common::success();
    };
    Clock::duration spent{};
    Clock::time_point start = Clock::now();
    auto encoder = picture::PngEncoder::create(picture.width, picture.height, sink);
    if (!encoder.ok()) return encoder.error();
    std::size_t const row_bytes = std::size_t{picture.width} * 3;
    for (std::uint32_t top = 0; top < picture.height; top += picture::strip_rows) {
        std::uint32_t const rows = std::min(picture::strip_rows, picture.height - top);
        spent += Clock::now() - start;
        std::memcpy(strip.data(), picture.rgb.data() + top * row_bytes, rows * row_bytes);
        start = Clock::now();
        for (std::uint32_t row = 0; row < rows; ++row)
            if (common::Status status = encoder.value()->write_row(strip.data() + row * row_bytes); !status.ok())
                return status.error();
    }
    if (common::Status status = encoder.value()->finish(); !status.ok()) return status.error();
    spent += Clock::now() - start;
    return std::chrono::duration<double>(spent).count();
}

double fastest(std::vector<double> const& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE.png [benchmark flags]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    support::DecodedPng const picture = support::decode_png(bytes);
    if (!in.is_open() || !picture.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], in.is_open() ? picture.error.c_str() : "cannot read the file");
        return 1;
    }
    std::vector<std::uint8_t> strip(std::size_t{picture::strip_rows} * picture.width * 3);
    std::string const name = "encode/" + std::to_string(picture.width) + "x" + std::to_string(picture.height);
    benchmark::RegisterBenchmark(name.c_str(), [&](benchmark::State& state) {
        std::size_t encoded_bytes = 0;
        for (auto _ : state) {
            common::Result<double> const seconds = encode(picture, strip, encoded_bytes);
            if (!seconds.ok()) {
                state.SkipWithError(seconds.error().message.c_str());
                break;
            }
            state.SetIterationTime(seconds.value());
        }
        state.counters["bytes"] = static_cast<double>(encoded_bytes);
    })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->ComputeStatistics("min", fastest);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
