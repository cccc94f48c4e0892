#include "picture/png_out.h"

#include "picture/canvas.h"

namespace picture {

common::Status write_png(Canvas const&, std::string const&) {
    return common::Error{"PNG output is not built yet"};
}

}  // namespace picture
