#include "picture/png_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <spng.h>

#include "common/c_free.h"
#include "picture/canvas.h"

namespace picture {
namespace {

using common::CFree;
using FilePtr = std::unique_ptr<std::FILE, CFree<std::fclose>>;
using SpngCtx = std::unique_ptr<spng_ctx, CFree<spng_ctx_free>>;

// libspng writes IDAT chunks of 8 KiB each; a large stdio buffer gathers them into a few big write(2)
// calls. 1 MiB holds the whole file of a flat picture, even a tall one.
constexpr std::size_t write_buffer_bytes = std::size_t{1} << 20;

std::string io_failure(char const* what, std::string const& file_name, int error_number) {
    return std::string{"cannot "} + what + ' ' + file_name + ": " + std::strerror(error_number);
}

std::string spng_failure(char const* call, int err) {
    return std::string{call} + " failed: " + spng_strerror(err);
}

common::Status encode(Canvas const& canvas, std::FILE* file) {
    SpngCtx ctx{spng_ctx_new(SPNG_CTX_ENCODER)};
    if (!ctx) return common::Error{"spng_ctx_new failed"};

    // Flat pictures compress well at level 1 without filtering, and encode several times faster.
    if (int err = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1))
        return common::Error{spng_failure("spng_set_option(SPNG_IMG_COMPRESSION_LEVEL)", err)};
    if (int err = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING))
        return common::Error{spng_failure("spng_set_option(SPNG_FILTER_CHOICE)", err)};

    // Only IHDR is set, so IHDR, IDAT and IEND are all that is written.
    spng_ihdr ihdr{};
    ihdr.width = canvas.width();
    ihdr.height = canvas.height();
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    ihdr.interlace_method = SPNG_INTERLACE_NONE;  // compression and filter method stay 0, the only ones defined
    if (int err = spng_set_ihdr(ctx.get(), &ihdr)) return common::Error{spng_failure("spng_set_ihdr", err)};
    if (int err = spng_set_png_file(ctx.get(), file)) return common::Error{spng_failure("spng_set_png_file", err)};

    std::size_t const image_bytes = canvas.row_bytes() * canvas.height();
    errno = 0;
    if (int err = spng_encode_image(ctx.get(), canvas.data(), image_bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        int const error_number = errno;
        // A refused write (disk full, file size limit) surfaces as an I/O error; the errno says which.
        if (err == SPNG_IO_ERROR && std::ferror(file) && error_number != 0)
            return common::Error{std::string{"spng_encode_image failed: "} + std::strerror(error_number)};
        return common::Error{spng_failure("spng_encode_image", err)};
    }
    return common::success();
}

}  // namespace

common::Status write_png(Canvas const& canvas, std::string const& file_name) {
    // Declared before the file so that it outlives the stream that uses it.
    std::unique_ptr<char[]> buffer{new char[write_buffer_bytes]};
    FilePtr file{std::fopen(file_name.c_str(), "wb")};
    if (!file) return common::Error{io_failure("create", file_name, errno)};
    if (std::setvbuf(file.get(), buffer.get(), _IOFBF, write_buffer_bytes) != 0)
        return common::Error{io_failure("buffer", file_name, errno)};

    common::Status encoded = encode(canvas, file.get());
    if (!encoded.ok()) return common::Error{"cannot write " + file_name + ": " + encoded.error().message};

    // Buffered data reaches the file only here, so a full disk often shows up at the flush or the close.
    if (std::fflush(file.get()) != 0) return common::Error{io_failure("write", file_name, errno)};
    if (std::fclose(file.release()) != 0) return common::Error{io_failure("close", file_name, errno)};
    return common::success();
}

}  // namespace picture
