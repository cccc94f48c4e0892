#include "picture/png/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "common/c_free.h"
#include "picture/png/png_encode.h"

namespace picture {
namespace {

using common::CFree;
using FilePtr = std::unique_ptr<std::FILE, CFree<std::fclose>>;

std::string io_failure(char const* what, std::string const& file_name, int error_number) {
    return std::string{"cannot "} + what + ' ' + file_name + ": " + std::strerror(error_number);
}

}  // namespace

struct PngFile::Parts {
    std::string file_name;
    FilePtr file;
    std::unique_ptr<PngEncoder> encoder;
    common::Status status = common::success();  // the first failure, kept

    common::Status fail(std::string message) {
        status = common::Error{std::move(message)};
        return status;
    }
    // The encoder's own failures and the sink's alike: the sink gives the system's words for a
    // refused write (a full disk, the file size limit).
    common::Status fail_writing(common::Error const& cause) {
        return fail("cannot write " + file_name + ": " + cause.message);
    }
};

common::Result<std::unique_ptr<PngFile>> PngFile::create(std::string const& file_name, std::uint32_t width,
                                                         std::uint32_t height) {
    auto state = std::make_unique<Parts>();
    state->file_name = file_name;
    // Binary mode: on Windows a text stream would turn the signature's line feed into CR LF.
    state->file.reset(std::fopen(file_name.c_str(), "wb"));
    if (!state->file) return common::Error{io_failure("create", file_name, errno)};
    // The encoder hands on whole IDAT chunks of a megabyte, which are the writes; a stdio buffer would
    // only copy them once more.
    if (std::setvbuf(state->file.get(), nullptr, _IONBF, 0) != 0)
        return common::Error{io_failure("buffer", file_name, errno)};
    std::FILE* const file = state->file.get();
    auto sink = [file](std::span<std::uint8_t const> bytes) -> common::Status {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return common::success();
        return common::Error{std::strerror(errno != 0 ? errno : EIO)};
    };
    auto encoder = PngEncoder::create(width, height, std::move(sink));
    if (!encoder.ok()) return common::Error{"cannot write " + file_name + ": " + encoder.error().message};
    state->encoder = std::move(encoder).value();
    return std::unique_ptr<PngFile>(new PngFile(std::move(state)));
}

PngFile::PngFile(std::unique_ptr<Parts> state) : m_state(std::move(state)) {}
PngFile::~PngFile() = default;

common::Status PngFile::write_row(std::uint8_t const* row) {
    Parts& s = *m_state;
    if (!s.status.ok()) return s.status;
    if (common::Status status = s.encoder->write_row(row); !status.ok()) return s.fail_writing(status.error());
    return common::success();
}

common::Status PngFile::finish() {
    Parts& s = *m_state;
    if (!s.status.ok()) return s.status;
    if (!s.file) return s.fail_writing({"the file is already closed"});
    if (common::Status status = s.encoder->finish(); !status.ok()) return s.fail_writing(status.error());
    // Nothing is buffered by stdio, but the flush and the close are where a system may still report a
    // write it deferred.
    if (std::fflush(s.file.get()) != 0) return s.fail(io_failure("write", s.file_name, errno));
    if (std::fclose(s.file.release()) != 0) return s.fail(io_failure("close", s.file_name, errno));
    return common::success();
}

}  // namespace picture
