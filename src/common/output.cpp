/*
 * Gathers printed text in a fixed buffer and sends it out through write_all, which picks between a
 * string, a console and a file descriptor. The first failure stays in m_failure and blocks later
 * writes; flush reports it as false, while spill and flush_or_stop throw Stop. No destructor
 * flushes, so the owner must flush last.
 */
#include "common/output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "common/console.h"
#include "common/result.h"

namespace common {
namespace {

#ifdef _WIN32
constexpr std::size_t max_write = std::size_t{1} << 30;  // the C runtime counts a write in unsigned int
#else
constexpr std::size_t max_write = SSIZE_MAX;
#endif

// UTF-16 takes up to twice the bytes: convert in pieces rather than double a whole buffer at once.
constexpr std::size_t console_piece = std::size_t{1} << 16;

}  // namespace

Output::Output(int fd, std::size_t capacity)
    : m_fd(fd), m_console(is_console(fd)), m_buffer(new char[capacity]), m_capacity(capacity) {}

Output::Output(std::string& sink, std::size_t capacity)
    : m_sink(&sink), m_buffer(new char[capacity]), m_capacity(capacity) {}

bool Output::write_all(char const* data, std::size_t size) {
    if (!m_failure.empty()) return false;
    if (m_sink) {
        m_sink->append(data, size);
        return true;
    }
    if (m_console) return write_console_text(data, size);
    while (size > 0) {
        ssize_t const n = ::write(m_fd, data, std::min(size, max_write));
        if (n < 0) {
            // A signal came before any byte was taken, so the same range is tried again.
            if (errno == EINTR) continue;
            m_failure = std::strerror(errno);
            return false;
        }
        // A write may be partial: if 60 of 100 bytes go, the next starts at offset 60 with 40
        // left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Output::write_console_text(char const* data, std::size_t size) {
    std::u16string text;
    for (std::size_t done = 0; done < size; done += console_piece) {
        text.clear();
        // A piece can end inside a multi-byte character; m_carry keeps its start for the next
        // piece or call.
        append_utf16({data + done, std::min(console_piece, size - done)}, m_carry, text);
        if (Status const written = write_console(m_fd, text); !written.ok()) {
            m_failure = written.error().message;
            return false;
        }
    }
    return true;
}

bool Output::flush() {
    bool const ok = write_all(m_buffer.get(), m_used);
    // Emptied even after a failure, so those bytes are dropped, not retried.
    m_used = 0;
    return ok;
}

void Output::spill() {
    flush_or_stop(*this);
}

void Output::write_slow(std::string_view text) {
    // Earlier text must leave first to keep the order. With capacity 256 and 250 bytes held, a
    // 10-byte text is then buffered, a 300-byte one written directly.
    spill();
    if (text.size() < m_capacity) {
        std::char_traits<char>::copy(m_buffer.get(), text.data(), text.size());
        m_used = text.size();
    } else if (!write_all(text.data(), text.size())) {
        // m_failure is already set, so this flush of an empty buffer fails and throws Stop with
        // the reason.
        flush_or_stop(*this);
    }
}

void flush_or_stop(Output& out) {
    if (!out.flush()) throw Stop("cannot write to standard output: " + out.failure());
}

void widen_pipe([[maybe_unused]] int fd) {
#if defined(__linux__) && defined(F_SETPIPE_SZ)
    struct stat status{};
    if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) (void)fcntl(fd, F_SETPIPE_SZ, widened_pipe_bytes);
#endif
}

}  // namespace common
