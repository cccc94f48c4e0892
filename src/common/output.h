#pragma once
// The program's one way of printing: a large buffer that is written whole, to a file descriptor or,
// in tests, to a string. The loop report can run to hundreds of megabytes, so nothing holds it all.
// A file descriptor that is a Windows console gets the text as UTF-16; any other gets the bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/utf16.h"

namespace common {

class Output {
public:
    // 128 KiB: small enough to stay in the processor's cache between filling and writing, large enough
    // that a widened pipe takes several writes before the reader must catch up (bench/README.md).
    static constexpr std::size_t default_capacity = std::size_t{1} << 17;

    explicit Output(int fd, std::size_t capacity = default_capacity);
    explicit Output(std::string& sink, std::size_t capacity = default_capacity);
    Output(Output const&) = delete;
    Output& operator=(Output const&) = delete;

    // Appends; when the buffer is full it is written out, and a failed write throws Stop.
    void write(std::string_view text) {
        if (text.size() <= m_capacity - m_used) {
            std::char_traits<char>::copy(m_buffer.get() + m_used, text.data(), text.size());
            m_used += text.size();
        } else {
            write_slow(text);
        }
    }
    void put(char c) {
        if (m_used == m_capacity) spill();
        m_buffer[m_used++] = c;
    }
    Output& operator<<(std::string_view text) { write(text); return *this; }
    Output& operator<<(char c) { put(c); return *this; }

    // Writes out everything buffered; false once any write has failed.
    [[nodiscard]] bool flush();
    // Why the last write failed, for the diagnostic.
    std::string const& failure() const { return m_failure; }

private:
    void write_slow(std::string_view text);
    void spill();  // flush, or throw Stop
    bool write_all(char const* data, std::size_t size);
    bool write_console_text(char const* data, std::size_t size);

    int m_fd = -1;
    bool m_console = false;
    Utf8Carry m_carry;  // a character that the last console write ended inside
    std::string* m_sink = nullptr;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity;
    std::size_t m_used = 0;
    std::string m_failure;
};

// Throws Stop when standard output cannot take what has been printed; named flush points use it.
void flush_or_stop(Output& out);

// When fd is a pipe, asks the kernel for a pipe buffer of widened_pipe_bytes, so that the report's writes
// rarely wait for the reader. A refusal (a per-user limit, an old kernel) changes nothing. Linux only.
inline constexpr int widened_pipe_bytes = 1 << 20;
void widen_pipe(int fd);

}  // namespace common
