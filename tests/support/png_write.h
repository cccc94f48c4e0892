#pragma once
// A whole canvas written as a picture of its own, its first row on top, through the program's PNG file.

#include <string>

#include "common/result.h"
#include "picture/paint/canvas.h"
#include "picture/png/png_file.h"

namespace support {

inline common::Status write_png(picture::Canvas const& canvas, std::string const& file_name) {
    auto created = picture::PngFile::create(file_name, canvas.width(), canvas.height());
    if (!created.ok()) return created.error();
    picture::PngFile& png = *created.value();
    for (std::int64_t row = canvas.first_row(); row < canvas.end_row(); ++row)
        if (common::Status status = png.write_row(canvas.row_data(static_cast<int>(row))); !status.ok()) return status;
    return png.finish();
}

}  // namespace support
