// The README's "Where the code lives" is a newcomer's map of src/: a file added, moved or renamed without
// it fails here, named.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "support/build_paths.h"

namespace {

// The section from its heading to the next heading of its level.
std::string readme_section(std::string_view heading) {
    std::ifstream in(support::source_dir() / "README.md", std::ios::binary);
    std::string const text{std::istreambuf_iterator<char>(in), {}};
    std::size_t const start = text.find(heading);
    if (start == std::string::npos) return {};
    return text.substr(start, text.find("\n## ", start + heading.size()) - start);
}

// Every path the section writes between backquotes, `a/b.{h,cpp}` standing for `a/b.h` and `a/b.cpp`.
std::set<std::string> paths_in(std::string_view section) {
    std::set<std::string> paths;
    for (std::size_t open = section.find('`'); open != std::string_view::npos; open = section.find('`', open)) {
        std::size_t const close = section.find('`', open + 1);
        if (close == std::string_view::npos) break;
        std::string_view const quoted = section.substr(open + 1, close - open - 1);
        open = close + 1;
        std::size_t const brace = quoted.find(".{");
        if (brace == std::string_view::npos || quoted.back() != '}') {
            paths.emplace(quoted);
            continue;
        }
        std::string_view endings = quoted.substr(brace + 2, quoted.size() - brace - 3);
        for (std::size_t comma; !endings.empty(); endings.remove_prefix(comma == std::string_view::npos ? endings.size() : comma + 1)) {
            comma = endings.find(',');
            paths.insert(std::string(quoted.substr(0, brace + 1)) + std::string(endings.substr(0, comma)));
        }
    }
    return paths;
}

TEST(ReadmeCodeMap, PlacesEveryFileOfSrc) {
    std::string const section = readme_section("## Where the code lives");
    ASSERT_FALSE(section.empty());
    std::set<std::string> const mapped = paths_in(section);
    std::filesystem::path const src = support::source_dir() / "src";
    int files = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // Paths are written from src/, and those of the picture from src/picture/; common/'s by name alone.
        std::string const from_src = entry.path().lexically_relative(src).generic_string();
        std::string const from_picture = entry.path().lexically_relative(src / "picture").generic_string();
        bool const found = mapped.contains(from_src) || mapped.contains(from_picture) ||
                           (from_src.starts_with("common/") && mapped.contains(entry.path().filename().string()));
        EXPECT_TRUE(found) << from_src << " is not in the README's map of the code";
    }
    EXPECT_GT(files, 50);
}

}  // namespace
