#pragma once
// The picture file: an 8-bit RGB PNG holding only IHDR, IDAT and IEND, encoded as its rows arrive.

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"

namespace picture {

// One PNG file being written, top row first, so that no more of the picture than a row need exist at
// once. The file is complete only once finish() has succeeded.
class PngFile {
public:
    // Creates or truncates file_name and starts the file of a width x height picture.
    static common::Result<std::unique_ptr<PngFile>> create(std::string const& file_name, std::uint32_t width,
                                                           std::uint32_t height);
    ~PngFile();
    PngFile(PngFile const&) = delete;
    PngFile& operator=(PngFile const&) = delete;

    // Encodes the next row: width x 3 bytes of red, green and blue. After a failure every call gives it back.
    common::Status write_row(std::uint8_t const* row);
    // After the last row: ends the file, flushes it and closes it.
    common::Status finish();

private:
    struct Parts;
    explicit PngFile(std::unique_ptr<Parts> state);
    std::unique_ptr<Parts> m_state;
};

}  // namespace picture
