#pragma once
// A file descriptor that closes itself, so that one a throw passes by is not leaked.

#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace common {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes the one it holds, if any; only for files read, where closing tells nothing of their bytes.
    void reset(int fd = -1) noexcept {
        if (m_fd >= 0) (void)::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

}  // namespace common
