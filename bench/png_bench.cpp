// The PNG encoder alone, on the very pixels of a picture the program drew: the file is decoded into a
// canvas once, and every iteration writes that canvas out again the way a run does.
//
//   png_bench PICTURE.png OUTPUT.png [benchmark flags]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spng.h>

#include "common/c_free.h"
#include "common/result.h"
#include "picture/canvas.h"
#include "picture/png_out.h"

namespace {

using common::CFree;
using FilePtr = std::unique_ptr<std::FILE, CFree<std::fclose>>;
using SpngCtx = std::unique_ptr<spng_ctx, CFree<spng_ctx_free>>;

std::string spng_failure(char const* call, int err) {
    return std::string{call} + " failed: " + spng_strerror(err);
}

// An in-memory canvas (no file bound, so nothing is written when it goes) holding the decoded picture.
common::Result<std::unique_ptr<picture::Canvas>> load_canvas(std::string const& file_name) {
    FilePtr file{std::fopen(file_name.c_str(), "rb")};
    if (!file) return common::Error{"cannot open " + file_name + ": " + std::strerror(errno)};
    SpngCtx ctx{spng_ctx_new(0)};
    if (!ctx) return common::Error{"spng_ctx_new failed"};
    if (int err = spng_set_png_file(ctx.get(), file.get())) return common::Error{spng_failure("spng_set_png_file", err)};
    spng_ihdr ihdr{};
    if (int err = spng_get_ihdr(ctx.get(), &ihdr)) return common::Error{spng_failure("spng_get_ihdr", err)};
    auto created = picture::Canvas::create(ihdr.width, ihdr.height, "");
    if (!created.ok()) return created.error();
    std::unique_ptr<picture::Canvas> canvas = std::move(created).value();
    std::size_t const bytes = canvas->row_bytes() * canvas->height();
    if (int err = spng_decode_image(ctx.get(), canvas->pixel(0, 0), bytes, SPNG_FMT_RGB8, 0))
        return common::Error{spng_failure("spng_decode_image", err)};
    return canvas;
}

double fastest(std::vector<double> const& times) {
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE.png OUTPUT.png [benchmark flags]\n", argv[0]);
        return 2;
    }
    auto loaded = load_canvas(argv[1]);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
        return 1;
    }
    picture::Canvas const& canvas = *loaded.value();
    std::string const output = argv[2];
    std::string const name = "write_png/" + std::to_string(canvas.width()) + "x" + std::to_string(canvas.height());
    benchmark::RegisterBenchmark(name.c_str(), [&canvas, &output](benchmark::State& state) {
        for (auto _ : state) {
            common::Status const status = picture::write_png(canvas, output);
            if (!status.ok()) {
                state.SkipWithError(status.error().message.c_str());
                break;
            }
        }
    })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", fastest);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
