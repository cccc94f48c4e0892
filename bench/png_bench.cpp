// The PNG encoder alone, on the very pixels of a picture the program drew: the file is decoded into
// memory once, and every iteration encodes those pixels again, in memory, with libspng at the settings
// the program writes with (compression level 1, no filtering). No file is written, so this is the
// encoding and nothing else.
//
//   png_bench PICTURE.png [benchmark flags]

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spng.h>

#include "common/c_free.h"
#include "common/result.h"

namespace {

using common::CFree;
using FilePtr = std::unique_ptr<std::FILE, CFree<std::fclose>>;
using SpngCtx = std::unique_ptr<spng_ctx, CFree<spng_ctx_free>>;

std::string spng_failure(char const* call, int err) {
    return std::string{call} + " failed: " + spng_strerror(err);
}

struct Picture {
    spng_ihdr ihdr{};
    std::vector<unsigned char> rgb;
};

common::Result<Picture> load(std::string const& file_name) {
    FilePtr file{std::fopen(file_name.c_str(), "rb")};
    if (!file) return common::Error{"cannot open " + file_name + ": " + std::strerror(errno)};
    SpngCtx ctx{spng_ctx_new(0)};
    if (!ctx) return common::Error{"spng_ctx_new failed"};
    if (int err = spng_set_png_file(ctx.get(), file.get())) return common::Error{spng_failure("spng_set_png_file", err)};
    Picture picture;
    if (int err = spng_get_ihdr(ctx.get(), &picture.ihdr)) return common::Error{spng_failure("spng_get_ihdr", err)};
    std::size_t bytes = 0;
    if (int err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &bytes))
        return common::Error{spng_failure("spng_decoded_image_size", err)};
    picture.rgb.resize(bytes);
    if (int err = spng_decode_image(ctx.get(), picture.rgb.data(), bytes, SPNG_FMT_RGB8, 0))
        return common::Error{spng_failure("spng_decode_image", err)};
    return picture;
}

// The encoded size, or a failure.
common::Result<std::size_t> encode(Picture const& picture) {
    SpngCtx ctx{spng_ctx_new(SPNG_CTX_ENCODER)};
    if (!ctx) return common::Error{"spng_ctx_new failed"};
    spng_ihdr ihdr = picture.ihdr;
    if (int err = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1)) return common::Error{spng_failure("spng_set_option", err)};
    if (int err = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1)) return common::Error{spng_failure("spng_set_option", err)};
    if (int err = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING))
        return common::Error{spng_failure("spng_set_option", err)};
    if (int err = spng_set_ihdr(ctx.get(), &ihdr)) return common::Error{spng_failure("spng_set_ihdr", err)};
    if (int err = spng_encode_image(ctx.get(), picture.rgb.data(), picture.rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return common::Error{spng_failure("spng_encode_image", err)};
    std::size_t size = 0;
    int err = 0;
    std::unique_ptr<void, CFree<std::free>> const png{spng_get_png_buffer(ctx.get(), &size, &err)};
    if (!png) return common::Error{spng_failure("spng_get_png_buffer", err)};
    return size;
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
    auto loaded = load(argv[1]);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
        return 1;
    }
    Picture const& picture = loaded.value();
    std::string const name = "encode/" + std::to_string(picture.ihdr.width) + "x" + std::to_string(picture.ihdr.height);
    benchmark::RegisterBenchmark(name.c_str(), [&picture](benchmark::State& state) {
        for (auto _ : state) {
            common::Result<std::size_t> const encoded = encode(picture);
            if (!encoded.ok()) {
                state.SkipWithError(encoded.error().message.c_str());
                break;
            }
            benchmark::DoNotOptimize(encoded.value());
        }
    })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", fastest);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
