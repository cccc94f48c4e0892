#pragma once
// An index of restart points into an 8-bit RGB PNG, made in one pass over its bytes as they are read,
// from which any of its rows can then be decoded without the rows before them (row_reader.h). The
// pass checks the whole file: its chunks and their CRCs, the header, the zlib stream and its Adler-32,
// every row's filter type and the stream's exact length; nothing of the picture is kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"
#include "png_index/inflater.h"
#include "png_index/png_chunks.h"

namespace png_index {

// Where decoding can start again: at the first byte of a row, with ISA-L's state as it stood there.
struct RestartPoint {
    std::uint32_t row = 0;          // the first row decoded from here
    std::uint64_t file_offset = 0;  // the file's byte that the stream goes on with
    std::uint32_t chunk_left = 0;   // bytes of that IDAT chunk's data from file_offset on
    InflateSnapshot inflate;
    std::vector<std::uint8_t> row_above;  // row - 1 rebuilt, where the row's filter reads it; else empty
};

struct PngIndex {
    PngHeader header;
    std::uint64_t data_end = 0;  // the file offset just past the last IDAT chunk's data
    std::vector<RestartPoint> points;  // by row, the first at row 0

    std::size_t memory_bytes() const;
};

// How far apart the restart points lie, in bytes of inflated rows: a jump inflates up to that much,
// and each point holds about 54 KiB (bench/README.md).
struct Spacing {
    std::uint64_t inflated_bytes;
};
inline constexpr Spacing default_spacing{std::uint64_t{4} << 20};

// The one pass, fed the file's bytes in order, in pieces of any size.
class PngIndexer {
public:
    explicit PngIndexer(Spacing spacing = default_spacing);
    ~PngIndexer();
    PngIndexer(PngIndexer const&) = delete;
    PngIndexer& operator=(PngIndexer const&) = delete;

    // Takes the next bytes. A failure says plainly what is wrong with the file and where; after one,
    // every call gives it back.
    common::Status feed(std::span<std::uint8_t const> bytes);
    // After the file's last byte: the index, or what is wrong with the file (cut short, say).
    common::Result<PngIndex> finish();

    std::uint64_t bytes_fed() const;
    // The header, once the pass has read and accepted it.
    PngHeader const* header() const;

private:
    struct Pass;
    std::unique_ptr<Pass> m_pass;
};

}  // namespace png_index
