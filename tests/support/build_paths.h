#pragma once
// Where this build put the program, where its sources are, and where pngcheck is: absolute paths that
// CMake knows. Only build_paths.cpp is compiled with them, so that no other test's object depends on
// the folder it was built in, and a compiler cache can hand it to a checkout in another folder.

#include <filesystem>

namespace support {

std::filesystem::path app_path();       // the loopgraph binary of this build
std::filesystem::path source_dir();     // the project folder
std::filesystem::path pngcheck_path();  // pngcheck, found when the build was configured

}  // namespace support
