#include "common/console.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace common {
namespace {

// Old consoles refuse long writes; this many UTF-16 units go through anywhere.
constexpr std::size_t max_console_write = 8192;

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

bool is_console(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) != 0;
}

Status write_console(int fd, std::u16string_view text) {
    HANDLE const console = handle_of(fd);
    while (!text.empty()) {
        std::size_t count = std::min(text.size(), max_console_write);
        // Both halves of a surrogate pair go in one write.
        if (count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(count), &written, nullptr))
            return Error{"WriteConsoleW failed, error " + std::to_string(GetLastError())};
        if (written == 0) return Error{"WriteConsoleW wrote nothing"};
        text.remove_prefix(written);
    }
    return success();
}

}  // namespace common
