#pragma once
// Where the face for "sans-serif" lives on this system.

#include <string>

#include "common/result.h"

namespace picture {

enum class FontStyle { normal, bold };

struct FaceFile {
    std::string path;
    int index = 0;  // face index within a collection file
};

// The installed faces that best match the family "sans-serif", each a failure saying why when none
// could be found.
struct SansSerifFaces {
    common::Result<FaceFile> normal;
    common::Result<FaceFile> bold;

    common::Result<FaceFile> const& of(FontStyle style) const { return style == FontStyle::bold ? bold : normal; }
};

// Both styles at once: loading the system's font configuration is most of the cost of a lookup.
SansSerifFaces find_sans_serif_faces();

}  // namespace picture
