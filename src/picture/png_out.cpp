#include "picture/png_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <spng.h>

#include "common/c_free.h"
#include "common/pages.h"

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

}  // namespace

struct PngFile::State {
    std::string file_name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rows_written = 0;
    common::PageBuffer buffer;  // declared before the file, so that it outlives the stream that uses it
    FilePtr file;
    SpngCtx ctx;
    common::Status status = common::success();  // the first failure, kept

    common::Status fail(std::string message) {
        status = common::Error{std::move(message)};
        return status;
    }
    // A refused write (disk full, file size limit) surfaces from libspng as an I/O error; errno says which.
    common::Status fail_encoding(char const* call, int err, int error_number) {
        if (err == SPNG_IO_ERROR && std::ferror(file.get()) && error_number != 0)
            return fail(io_failure("write", file_name, error_number));
        return fail("cannot write " + file_name + ": " + spng_failure(call, err));
    }
};

common::Result<std::unique_ptr<PngFile>> PngFile::create(std::string const& file_name, std::uint32_t width,
                                                         std::uint32_t height) {
    auto state = std::make_unique<State>();
    state->file_name = file_name;
    state->width = width;
    state->height = height;
    state->buffer = common::allocate_pages(write_buffer_bytes);
    if (!state->buffer) return common::Error{"cannot allocate a write buffer for " + file_name};
    state->file.reset(std::fopen(file_name.c_str(), "wb"));
    if (!state->file) return common::Error{io_failure("create", file_name, errno)};
    if (std::setvbuf(state->file.get(), reinterpret_cast<char*>(state->buffer.get()), _IOFBF, write_buffer_bytes) != 0)
        return common::Error{io_failure("buffer", file_name, errno)};

    state->ctx.reset(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* const ctx = state->ctx.get();
    if (!ctx) return common::Error{"cannot write " + file_name + ": spng_ctx_new failed"};
    auto const failed = [&file_name](char const* call, int err) {
        return common::Error{"cannot write " + file_name + ": " + spng_failure(call, err)};
    };
    // Flat pictures compress well at level 1 without filtering, and encode several times faster.
    if (int err = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1))
        return failed("spng_set_option(SPNG_IMG_COMPRESSION_LEVEL)", err);
    if (int err = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING))
        return failed("spng_set_option(SPNG_FILTER_CHOICE)", err);

    // Only IHDR is set, so IHDR, IDAT and IEND are all that is written.
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    ihdr.interlace_method = SPNG_INTERLACE_NONE;  // compression and filter method stay 0, the only ones defined
    if (int err = spng_set_ihdr(ctx, &ihdr)) return failed("spng_set_ihdr", err);
    if (int err = spng_set_png_file(ctx, state->file.get())) return failed("spng_set_png_file", err);
    // Writes the signature and IHDR; IEND follows the last row by itself.
    errno = 0;
    if (int err = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)) {
        common::Status const status = state->fail_encoding("spng_encode_image", err, errno);
        return status.error();
    }
    return std::unique_ptr<PngFile>(new PngFile(std::move(state)));
}

PngFile::PngFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PngFile::~PngFile() = default;

common::Status PngFile::write_row(std::uint8_t const* row) {
    State& s = *m_state;
    if (!s.status.ok()) return s.status;
    if (s.rows_written == s.height) return s.fail("cannot write " + s.file_name + ": more rows than its height");
    errno = 0;
    int const err = spng_encode_row(s.ctx.get(), row, std::size_t{s.width} * 3);
    ++s.rows_written;
    bool const last = s.rows_written == s.height;
    // The last row ends the image, which libspng reports as the end of the image, not as a success.
    if (err != 0 && !(last && err == SPNG_EOI)) return s.fail_encoding("spng_encode_row", err, errno);
    return common::success();
}

common::Status PngFile::finish() {
    State& s = *m_state;
    if (!s.status.ok()) return s.status;
    if (!s.file) return s.fail("cannot write " + s.file_name + ": the file is already closed");
    if (s.rows_written != s.height)
        return s.fail("cannot write " + s.file_name + ": only " + std::to_string(s.rows_written) + " of " +
                      std::to_string(s.height) + " rows were given");
    // Buffered data reaches the file only here, so a full disk often shows up at the flush or the close.
    if (std::fflush(s.file.get()) != 0) return s.fail(io_failure("write", s.file_name, errno));
    if (std::fclose(s.file.release()) != 0) return s.fail(io_failure("close", s.file_name, errno));
    return common::success();
}

}  // namespace picture
