// The font lookup of the WebAssembly build, which has no system fonts to ask: the faces that Debian's
// fontconfig gives for "sans-serif", DejaVu Sans and DejaVu Sans Bold, are shipped with the program.
// Its JavaScript names their folder: beside loopgraph.js under Node, in the worker's own file system on
// the page.

#include <emscripten.h>
#include <sys/stat.h>

#include <string>

#include "picture/text/font_lookup.h"

EM_JS(int, loopgraph_font_folder_bytes, (), { return lengthBytesUTF8(Module["fontFolder"] || ""); });
EM_JS(void, loopgraph_font_folder, (char* text, int capacity),
      { stringToUTF8(Module["fontFolder"] || "", text, capacity); });

namespace picture {
namespace {

std::string font_folder() {
    std::string folder(static_cast<std::size_t>(loopgraph_font_folder_bytes()) + 1, '\0');
    loopgraph_font_folder(folder.data(), static_cast<int>(folder.size()));
    folder.pop_back();  // the terminating zero
    return folder;
}

common::Result<FaceFile> shipped_face(std::string const& folder, FontStyle style) {
    char const* const style_name = style == FontStyle::bold ? "bold" : "normal";
    if (folder.empty()) return common::Error{std::string{"no face for \"sans-serif\" ("} + style_name + "): no font folder"};
    std::string path = folder + (style == FontStyle::bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return common::Error{std::string{"no face for \"sans-serif\" ("} + style_name + "): " + path + " is missing"};
    return FaceFile{std::move(path), 0};
}

}  // namespace

SansSerifFaces find_sans_serif_faces() {
    std::string const folder = font_folder();
    return {shipped_face(folder, FontStyle::normal), shipped_face(folder, FontStyle::bold)};
}

}  // namespace picture
