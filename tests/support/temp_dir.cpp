/*
 * Makes a uniquely named directory on construction and removes its tree on destruction, with files
 * written and read in binary mode so that their bytes stay unchanged.
 */
#include "support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "loopgraph-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real name.
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have left a directory read-only; restore write access so that its contents can go.
    std::error_code walk;
    std::filesystem::recursive_directory_iterator it(m_path, walk), end;
    // Each directory gets its permissions before the increment, which is what descends into it.
    // Errors go into codes because an exception leaving a destructor would end the test program.
    for (; !walk && it != end; it.increment(walk))
        if (it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::write(std::string const& name, std::string const& bytes) const {
    std::ofstream(m_path / name, std::ios::binary) << bytes;
}

std::string TempDir::read(std::string const& name) const {
    std::ifstream in(m_path / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace support
