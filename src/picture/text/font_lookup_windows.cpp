#include "picture/text/font_lookup.h"

#include <cstdio>
#include <memory>

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "common/c_free.h"

namespace picture {
namespace {

using ShellString = std::unique_ptr<wchar_t, common::CFree<CoTaskMemFree>>;

// Windows resolves the generic sans-serif family to Arial.
wchar_t const* arial_file(FontStyle style) {
    return style == FontStyle::bold ? L"\\arialbd.ttf" : L"\\arial.ttf";
}

// FreeType opens faces with the C runtime's fopen, which reads a char path in the ANSI code page, not
// in UTF-8. A folder that code page cannot spell is refused rather than turned into a wrong path.
common::Result<std::string> ansi_path(std::wstring const& wide) {
    int const length = static_cast<int>(wide.size());
    BOOL lossy = FALSE;
    int const size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0,
                                         nullptr, &lossy);
    if (size <= 0 || lossy)
        return common::Error{"the fonts folder has a name the ANSI code page cannot spell"};
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

common::Result<FaceFile> find_arial(FontStyle style) {
    PWSTR raw = nullptr;
    HRESULT const result = SHGetKnownFolderPath(FOLDERID_Fonts, KF_FLAG_DEFAULT, nullptr, &raw);
    ShellString folder{raw};  // the shell allocates it even when the call fails
    if (FAILED(result)) {
        char code[11];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        return common::Error{std::string{"SHGetKnownFolderPath(FOLDERID_Fonts) failed, error "} + code};
    }

    std::wstring const wide = std::wstring(folder.get()) + arial_file(style);
    common::Result<std::string> path = ansi_path(wide);
    if (!path.ok()) return path.error();
    DWORD const attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return common::Error{"no sans-serif face: " + path.value() + " is missing"};
    return FaceFile{std::move(path).value(), 0};
}

}  // namespace

SansSerifFaces find_sans_serif_faces() {
    return {find_arial(FontStyle::normal), find_arial(FontStyle::bold)};
}

}  // namespace picture
