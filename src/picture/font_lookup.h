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

// The installed face that best matches the family "sans-serif" in the given style, or a failure
// saying why none could be found.
common::Result<FaceFile> find_sans_serif_face(FontStyle style);

}  // namespace picture
