#pragma once
// The PNG encoding of a picture, in memory: rows in, the bytes of the file out to a sink as they are made.
// The container is ours (signature, IHDR, IDAT chunks, IEND), and so is the zlib stream's frame, its
// header and Adler-32; ISA-L's igzip makes the deflate stream inside it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <isa-l.h>

#include "common/pages.h"
#include "common/result.h"
#include "picture/png/checksums.h"

namespace picture {

// Data bytes of every IDAT chunk but the last, which may be shorter. A chunk is handed on only once it
// is full, so this is also the size of the writes to the file.
inline constexpr std::size_t png_idat_bytes = std::size_t{1} << 20;
static_assert(png_idat_bytes <= 0x7FFF'FFFF, "a PNG chunk holds at most 2^31 - 1 data bytes");

// Takes the next bytes of the file; they are valid only during the call. A failure ends the encoding.
using PngSink = std::function<common::Status(std::span<std::uint8_t const> bytes)>;

// Bytes of rows, each with its filter byte, that go to igzip in one input. igzip keeps the last 32 KiB
// of its input by moving them down after every call: rows gathered cost one copy each, not many. Its
// portable code, in WebAssembly, takes 8 % less time on a tall picture in batches of 1 MiB; the native
// build keeps the size it was measured with, as the batches cut the stream's blocks and its files' bytes
// follow them (bench/README.md).
#ifdef __EMSCRIPTEN__
inline constexpr std::size_t png_batch_bytes = std::size_t{1} << 20;
#else
inline constexpr std::size_t png_batch_bytes = std::size_t{256} << 10;
#endif

// One 8-bit RGB picture, not interlaced, its rows filtered with filter type None and compressed as one
// zlib stream. The signature and IHDR go out with the first full IDAT chunk, or at the end.
class PngEncoder {
public:
    // The bytes an encoder works in: igzip's stream state at the start, then its level buffer, a batch
    // and the IDAT chunk being written.
    static std::size_t memory_bytes();

    // Fails when a PNG cannot have that size (zero, or over 2^31 - 1), or a row is too long for igzip.
    static common::Result<std::unique_ptr<PngEncoder>> create(std::uint32_t width, std::uint32_t height,
                                                              PngSink sink);
    // The same in memory the caller gives and keeps until the encoder is gone: memory_bytes(), aligned
    // to 64. Where igzip's state lies is then the caller's choice, which the tests need.
    static common::Result<std::unique_ptr<PngEncoder>> create(std::uint32_t width, std::uint32_t height,
                                                              PngSink sink, std::span<std::uint8_t> memory);
    PngEncoder(PngEncoder const&) = delete;
    PngEncoder& operator=(PngEncoder const&) = delete;

    // Encodes the next row: width x 3 bytes of red, green and blue. After a failure every call gives it back.
    common::Status write_row(std::uint8_t const* row);
    // After the last row: ends the stream, then hands on the last IDAT chunk and IEND.
    common::Status finish();

private:
    PngEncoder(std::uint32_t width, std::uint32_t height, PngSink sink, std::uint8_t* memory,
               common::PageBuffer owned);
    static common::Result<std::unique_ptr<PngEncoder>> start(std::unique_ptr<PngEncoder> encoder);
    common::Status compress(std::uint8_t const* bytes, std::size_t count, bool end_of_stream);
    common::Status compress_batch(bool end_of_stream);
    common::Status put_trailer();
    common::Status send_idat();
    void start_idat();
    common::Status fail(common::Error error);

    std::uint32_t m_height;
    std::size_t m_row_bytes;  // without the filter byte
    std::uint32_t m_rows_written = 0;
    PngSink m_sink;
    common::Status m_status = common::success();  // the first failure, kept
    bool m_finished = false;
    common::PageBuffer m_owned;  // the memory, unless the caller gave it
    isal_zstream* m_stream;      // at the start of the memory, followed by the three buffers below
    std::uint8_t* m_level_buffer;
    std::uint8_t* m_batch;  // png_batch_bytes
    std::size_t m_batch_used = 0;
    std::uint32_t m_adler = adler32_start;  // of every byte given to igzip so far
    // The bytes not yet handed on: the signature and IHDR until the first chunk goes, then the IDAT
    // chunk that deflate writes its output into, in place after the chunk's length and type.
    std::uint8_t* m_out;
    std::size_t m_idat_start = 0;  // where the current IDAT chunk starts in m_out
};

}  // namespace picture
