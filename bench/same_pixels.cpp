// Whether two PNG files hold the same picture: same size and the same RGB pixels, however differently
// they were compressed. Both are decoded a row at a time, so tall pictures cost no memory.
//
//   same_pixels A.png B.png    exit status 0 when the same, 1 when not (the first differing row is
//                              named), 2 when a file cannot be read or decoded

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <spng.h>

#include "common/c_free.h"

namespace {

using common::CFree;
using FilePtr = std::unique_ptr<std::FILE, CFree<std::fclose>>;
using SpngCtx = std::unique_ptr<spng_ctx, CFree<spng_ctx_free>>;

struct RowReader {
    FilePtr file;
    SpngCtx ctx;
    spng_ihdr ihdr{};
    std::vector<unsigned char> row;
};

// Empty when the file is open and ready to give its rows.
std::string open(char const* path, RowReader& reader) {
    reader.file.reset(std::fopen(path, "rb"));
    if (!reader.file) return std::string{"cannot open it: "} + std::strerror(errno);
    reader.ctx.reset(spng_ctx_new(0));
    if (!reader.ctx) return "spng_ctx_new failed";
    if (int err = spng_set_png_file(reader.ctx.get(), reader.file.get())) return spng_strerror(err);
    if (int err = spng_get_ihdr(reader.ctx.get(), &reader.ihdr)) return spng_strerror(err);
    std::size_t bytes = 0;
    if (int err = spng_decoded_image_size(reader.ctx.get(), SPNG_FMT_RGB8, &bytes)) return spng_strerror(err);
    reader.row.resize(bytes / reader.ihdr.height);
    if (int err = spng_decode_image(reader.ctx.get(), nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE))
        return spng_strerror(err);
    return {};
}

// The last row decodes with SPNG_EOI, the end of the image.
bool next_row(RowReader& reader) {
    int const err = spng_decode_row(reader.ctx.get(), reader.row.data(), reader.row.size());
    return err == 0 || err == SPNG_EOI;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s A.png B.png\n", argv[0]);
        return 2;
    }
    RowReader readers[2];
    for (int i = 0; i < 2; ++i)
        if (std::string const problem = open(argv[1 + i], readers[i]); !problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", argv[1 + i], problem.c_str());
            return 2;
        }
    spng_ihdr const& a = readers[0].ihdr;
    spng_ihdr const& b = readers[1].ihdr;
    if (a.width != b.width || a.height != b.height) {
        std::printf("different sizes: %u x %u and %u x %u\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    for (std::uint32_t row = 0; row < a.height; ++row) {
        for (int i = 0; i < 2; ++i)
            if (!next_row(readers[i])) {
                std::fprintf(stderr, "%s: cannot decode row %u\n", argv[1 + i], row);
                return 2;
            }
        if (readers[0].row != readers[1].row) {
            std::printf("row %u differs\n", row);
            return 1;
        }
    }
    return 0;
}
