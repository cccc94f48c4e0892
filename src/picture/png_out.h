#pragma once

#include <string>

#include "common/result.h"

namespace picture {

class Canvas;

// Encodes the canvas as an 8-bit RGB PNG holding only IHDR, IDAT and IEND, and writes it to file_name,
// created or truncated. Success only once the file is complete and closed.
common::Status write_png(Canvas const& canvas, std::string const& file_name);

}  // namespace picture
