#pragma once
// A fresh, empty directory for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>

namespace support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::filesystem::path const& name) const { return m_path / name; }
    void write(std::string const& name, std::string const& bytes) const;
    std::string read(std::string const& name) const;

private:
    std::filesystem::path m_path;
};

}  // namespace support
