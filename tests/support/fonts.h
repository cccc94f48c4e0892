#pragma once
// Fonts for the tests: a fontconfig configuration of a test's own, and a face with one glyph broken.

#include <optional>
#include <string>

#include "picture/text/font_lookup.h"
#include "support/temp_dir.h"

namespace support {

// A fontconfig configuration in dir that lists only the fonts of dir/font_folder (none when it is null),
// with its cache in dir too, so nothing reaches the system's cache and no stale cache hides a changed
// file. Returns the environment entry that selects it: "FONTCONFIG_FILE=...".
std::string font_config(TempDir const& dir, char const* font_folder);

// The bytes of a TrueType face with the outline of the glyph for code made invalid: loading that glyph
// fails, every other glyph of the face still loads.
std::string face_with_broken_glyph(std::string const& face_path, char32_t code);

// Fonts for a test in dir/fonts: the installed face of the broken style with the glyph for code broken,
// and the installed face of the other style whole. Returns font_config's environment entry for them.
// Throws when the system has no sans-serif faces to start from.
std::string fonts_with_broken_glyph(TempDir const& dir, picture::FontStyle broken, char32_t code);

// Sets an environment variable, given as "NAME=value", for as long as it lives, then puts the old value back.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::string const& entry);
    ~ScopedEnvironment();
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace support
