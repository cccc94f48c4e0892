#pragma once
// The two checksums of a PNG file: the zlib stream's Adler-32 over the filtered rows, and each chunk's
// CRC-32 over its type and data. Each goes on from the value the bytes before left, so a long run of
// bytes may be summed in parts.

#include <cstdint>
#include <span>

#ifndef __EMSCRIPTEN__
#include <isa-l.h>
#endif

namespace picture {

// The values before the first byte.
inline constexpr std::uint32_t adler32_start = 1;
inline constexpr std::uint32_t crc32_start = 0;

#ifdef __EMSCRIPTEN__
// ISA-L has no WebAssembly code of its own, and its portable checksums take a byte at a time: the
// Adler-32 here is summed in WebAssembly's vectors, the CRC-32 is libdeflate's table method
// (checksums_web.cpp; bench/README.md has the figures).
std::uint32_t adler32(std::uint32_t adler, std::span<std::uint8_t const> bytes);
std::uint32_t crc32(std::uint32_t crc, std::span<std::uint8_t const> bytes);
#else
// ISA-L's, in the processor's vector and carry-less multiply instructions.
inline std::uint32_t adler32(std::uint32_t adler, std::span<std::uint8_t const> bytes) {
    return isal_adler32(adler, bytes.data(), bytes.size());
}
inline std::uint32_t crc32(std::uint32_t crc, std::span<std::uint8_t const> bytes) {
    return crc32_gzip_refl(crc, bytes.data(), bytes.size());
}
#endif

}  // namespace picture
