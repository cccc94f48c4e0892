#pragma once
// A Windows console takes text as UTF-16: UTF-8 bytes written to it are read in its code page, which
// is rarely UTF-8. Pipes and files are not consoles and receive the bytes unchanged.

#include <string_view>

#include "common/result.h"

namespace common {

#ifdef _WIN32
// Whether the file descriptor is an interactive console.
bool is_console(int fd);
// Writes the whole text to the console behind the file descriptor.
Status write_console(int fd, std::u16string_view text);
#else
inline bool is_console(int) { return false; }
inline Status write_console(int, std::u16string_view) { return success(); }
#endif

}  // namespace common
