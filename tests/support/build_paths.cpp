/*
 * Returns three paths fixed at compile time by macros the build defines.
 */
#include "support/build_paths.h"

namespace support {

std::filesystem::path app_path() { return APP_PATH; }
std::filesystem::path source_dir() { return APP_SOURCE_DIR; }
std::filesystem::path pngcheck_path() { return PNGCHECK_PATH; }

}  // namespace support
