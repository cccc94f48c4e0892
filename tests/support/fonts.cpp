/*
 * Gives tests fonts of their own: it writes a fontconfig configuration, damages one glyph in a
 * copy of an installed face, and switches environment variables for a scope. To damage a glyph,
 * FreeType maps the character to a glyph index, and the face's own tables are then followed from
 * that index to the outline bytes. The installed files are only read. The configuration takes
 * effect once the returned entry is put into the environment, for which ScopedEnvironment can be
 * used.
 */
#include "support/fonts.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "common/c_free.h"

namespace support {

std::string font_config(TempDir const& dir, char const* font_folder) {
    std::string config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                         "<fontconfig>\n";
    if (font_folder) config += "<dir>" + (dir / font_folder).string() + "</dir>\n";
    config += "<cachedir>" + (dir / "fontconfig-cache").string() + "</cachedir>\n</fontconfig>\n";
    dir.write("fonts.conf", config);
    return "FONTCONFIG_FILE=" + (dir / "fonts.conf").string();
}

namespace {

// Reads up to four bytes, highest first: 01 02 gives 258. The cast to unsigned char keeps a byte
// such as FF from being sign-extended over the bits already read. Throws if the bytes run past the
// end.
std::uint32_t read_be(std::string const& bytes, std::size_t at, int size) {
    if (at + static_cast<std::size_t>(size) > bytes.size()) throw std::runtime_error("face file cut short");
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Where a table of the face starts.
std::size_t table_offset(std::string const& bytes, char const (&tag)[5]) {
    std::uint32_t const tables = read_be(bytes, 4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        // A 12-byte header comes first, then records of 16 bytes with the tag at 0 and the table's
        // offset at 8. The third record starts at 12 + 32 = 44, so its offset is read at 52.
        std::size_t const record = 12 + 16 * std::size_t{i};
        if (bytes.compare(record, 4, tag) == 0) return read_be(bytes, record + 8, 4);
    }
    throw std::runtime_error(std::string{"the face has no "} + tag + " table");
}

unsigned glyph_index(std::string const& face_path, char32_t code) {
    using FtLibrary = std::unique_ptr<FT_LibraryRec_, common::CFree<FT_Done_FreeType>>;
    using FtFace = std::unique_ptr<FT_FaceRec_, common::CFree<FT_Done_Face>>;
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library)) throw std::runtime_error("FT_Init_FreeType failed");
    FtLibrary library{raw_library};
    FT_Face raw_face = nullptr;
    if (FT_New_Face(raw_library, face_path.c_str(), 0, &raw_face)) throw std::runtime_error("FT_New_Face failed");
    // Declared after the library so that it is released first: FT_Done_FreeType would take the
    // face down with it.
    FtFace face{raw_face};
    unsigned const index = FT_Get_Char_Index(raw_face, code);
    if (index == 0) throw std::runtime_error("the face has no glyph for the character");
    return index;
}

}  // namespace

std::string face_with_broken_glyph(std::string const& face_path, char32_t code) {
    std::ifstream in(face_path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    unsigned const index = glyph_index(face_path, code);
    // The field at 50 tells how "loca" stores offsets: 1 means four bytes each, 0 means two bytes
    // holding half the offset. In the short form, glyph 36 has its entry at byte 72, and a value
    // of 500 there means byte 1000 of "glyf".
    bool const long_offsets = read_be(bytes, table_offset(bytes, "head") + 50, 2) == 1;
    std::size_t const loca = table_offset(bytes, "loca");
    std::size_t const glyph = table_offset(bytes, "glyf") +
                              (long_offsets ? read_be(bytes, loca + 4 * std::size_t{index}, 4)
                                            : 2 * read_be(bytes, loca + 2 * std::size_t{index}, 2));
    // Far more contours than the glyph's data can hold: FreeType refuses the outline when it loads it.
    read_be(bytes, glyph, 2);
    // The contour count is a signed 16-bit number, so 7FFF is the largest, 32767. With the top bit
    // set it would be negative and mark a composite glyph instead.
    bytes[glyph] = '\x7f';
    bytes[glyph + 1] = '\xff';
    return bytes;
}

ScopedEnvironment::ScopedEnvironment(std::string const& entry) : m_name(entry.substr(0, entry.find('='))) {
    // Copied into a string, because the setenv below may invalidate the pointer from getenv. A
    // variable that was not set leaves m_old empty, which the destructor tells apart from one set
    // to an empty value.
    if (char const* old = std::getenv(m_name.c_str())) m_old = old;
    ::setenv(m_name.c_str(), entry.substr(m_name.size() + 1).c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else ::unsetenv(m_name.c_str());
}

std::string fonts_with_broken_glyph(TempDir const& dir, picture::FontStyle broken, char32_t code) {
    picture::SansSerifFaces const installed = picture::find_sans_serif_faces();
    if (!installed.normal.ok() || !installed.bold.ok()) throw std::runtime_error("no sans-serif faces installed");
    bool const bold = broken == picture::FontStyle::bold;
    std::string const& broken_face = (bold ? installed.bold : installed.normal).value().path;
    std::string const& whole_face = (bold ? installed.normal : installed.bold).value().path;
    std::filesystem::create_directory(dir / "fonts");
    dir.write("fonts/broken.ttf", face_with_broken_glyph(broken_face, code));
    // Fontconfig will see only this folder, so the other style needs its face here too.
    std::filesystem::copy_file(whole_face, dir / "fonts/whole.ttf");
    return font_config(dir, "fonts");
}

}  // namespace support
