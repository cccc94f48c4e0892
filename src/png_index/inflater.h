#pragma once
// ISA-L's igzip inflate over the zlib stream that a PNG's IDAT chunks hold, with its state saved at a
// restart point and taken up again there. Every byte is decoded by ISA-L; this only keeps its state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"

struct inflate_state;

namespace png_index {

// ISA-L's whole state between two calls, but for the output that no later byte can refer to any
// more: its Huffman tables of the block under way, the bits it has read ahead and the last 32 KiB it
// wrote, with any of it not yet handed out. About 54 KiB.
struct InflateSnapshot {
    std::vector<std::uint8_t> bytes;
};

struct InflateStep {
    std::size_t taken = 0;  // bytes of the input consumed
    std::size_t given = 0;  // bytes written to the output
};

class Inflater {
public:
    // A stream from its first byte, the zlib header, to its Adler-32, which is checked.
    Inflater();
    // The stream again from a snapshot of it, at the input byte that followed the snapshot. No
    // checksum is kept from there, since the bytes before the snapshot are not seen again.
    explicit Inflater(InflateSnapshot const& snapshot);
    ~Inflater();
    Inflater(Inflater const&) = delete;
    Inflater& operator=(Inflater const&) = delete;

    // Inflates until the input is taken, the output full or the stream ended; before the zlib
    // header has been read, reads it and no more. A failure names the call and what ISA-L found.
    common::Result<InflateStep> inflate(std::span<std::uint8_t const> input, std::span<std::uint8_t> output);

    // After the zlib header: from then on a snapshot can be taken.
    bool header_read() const { return m_header_read; }
    // After the stream's last byte, its Adler-32 matched.
    bool ended() const;
    // Once ended: input bytes it took past the stream's last byte, read ahead into its bit buffer.
    std::size_t bytes_read_past_end() const;

    InflateSnapshot snapshot() const;

private:
    common::Status read_header();
    std::unique_ptr<inflate_state> m_state;
    bool m_header_read = false;
};

}  // namespace png_index
