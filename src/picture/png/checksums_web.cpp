#include "picture/png/checksums.h"

#include <algorithm>
#include <cstddef>

#include <libdeflate.h>
#include <wasm_simd128.h>

namespace picture {
namespace {

constexpr std::uint32_t adler_modulus = 65521;

// Adler-32 as it is defined: a sum of the bytes, and a sum of those sums after each byte, both taken
// modulo 65521 at the end. The vector loop below adds whole blocks to the same two sums; this takes the
// bytes left over, fewer than a block, so that neither sum can overflow.
void add_bytes(std::uint64_t& sum, std::uint64_t& sum_of_sums, std::span<std::uint8_t const> bytes) {
    for (std::uint8_t const byte : bytes) {
        sum += byte;
        sum_of_sums += sum;
    }
}

// Each step of the vector loop takes a block of 64 bytes b_0 ... b_63, which add their total to the sum
// and 64 times the sum before them, plus the sum of (64 - i) b_i, to the sum of sums.
constexpr std::size_t block_bytes = 64;

// Blocks between two reductions modulo 65521. The largest lane is the running total of the byte sums
// before each block: after n blocks at most 16 x 255 x n^2 / 2 in each of four lanes, which must stay
// within 32 bits.
constexpr std::uint64_t blocks_per_round = 512;
static_assert(16 * 255 * blocks_per_round * blocks_per_round / 2 < (std::uint64_t{1} << 32));

std::uint64_t lanes_total(v128_t lanes) {
    return std::uint64_t{wasm_u32x4_extract_lane(lanes, 0)} + wasm_u32x4_extract_lane(lanes, 1) +
           wasm_u32x4_extract_lane(lanes, 2) + wasm_u32x4_extract_lane(lanes, 3);
}

// Sixteen bytes b_i, each times its weight, the sixteen weights in two vectors, summed into four lanes.
v128_t weighted(v128_t bytes, v128_t weights_low, v128_t weights_high) {
    return wasm_i32x4_add(wasm_i32x4_dot_i16x8(wasm_u16x8_extend_low_u8x16(bytes), weights_low),
                          wasm_i32x4_dot_i16x8(wasm_u16x8_extend_high_u8x16(bytes), weights_high));
}

// Sixteen bytes' total as eight 16-bit lanes, each the sum of two neighbours.
v128_t pair_sums(v128_t bytes) {
    return wasm_u16x8_extadd_pairwise_u8x16(bytes);
}

// Whole blocks, one round of at most blocks_per_round.
void add_blocks(std::uint64_t& sum, std::uint64_t& sum_of_sums, std::uint8_t const* bytes, std::size_t blocks) {
    v128_t const w1 = wasm_i16x8_make(64, 63, 62, 61, 60, 59, 58, 57), w2 = wasm_i16x8_make(56, 55, 54, 53, 52, 51, 50, 49);
    v128_t const w3 = wasm_i16x8_make(48, 47, 46, 45, 44, 43, 42, 41), w4 = wasm_i16x8_make(40, 39, 38, 37, 36, 35, 34, 33);
    v128_t const w5 = wasm_i16x8_make(32, 31, 30, 29, 28, 27, 26, 25), w6 = wasm_i16x8_make(24, 23, 22, 21, 20, 19, 18, 17);
    v128_t const w7 = wasm_i16x8_make(16, 15, 14, 13, 12, 11, 10, 9), w8 = wasm_i16x8_make(8, 7, 6, 5, 4, 3, 2, 1);
    v128_t byte_sums = wasm_i32x4_splat(0);    // the blocks' bytes added up
    v128_t earlier_sums = wasm_i32x4_splat(0); // byte_sums as it stood before each block, added up
    v128_t weighted_a = wasm_i32x4_splat(0), weighted_b = wasm_i32x4_splat(0);  // two chains, for the pace
    std::uint8_t const* const end = bytes + blocks * block_bytes;
    for (; bytes != end; bytes += block_bytes) {
        v128_t const a = wasm_v128_load(bytes), b = wasm_v128_load(bytes + 16);
        v128_t const c = wasm_v128_load(bytes + 32), d = wasm_v128_load(bytes + 48);
        earlier_sums = wasm_i32x4_add(earlier_sums, byte_sums);
        // Eight bytes to a 16-bit lane at most: 2,040.
        v128_t const block = wasm_i16x8_add(wasm_i16x8_add(pair_sums(a), pair_sums(b)),
                                            wasm_i16x8_add(pair_sums(c), pair_sums(d)));
        byte_sums = wasm_i32x4_add(byte_sums, wasm_u32x4_extadd_pairwise_u16x8(block));
        weighted_a = wasm_i32x4_add(weighted_a, wasm_i32x4_add(weighted(a, w1, w2), weighted(c, w5, w6)));
        weighted_b = wasm_i32x4_add(weighted_b, wasm_i32x4_add(weighted(b, w3, w4), weighted(d, w7, w8)));
    }
    std::uint64_t const count = blocks * block_bytes;
    sum_of_sums += sum * count + block_bytes * lanes_total(earlier_sums) +
                   lanes_total(wasm_i32x4_add(weighted_a, weighted_b));
    sum += lanes_total(byte_sums);
}

}  // namespace

std::uint32_t adler32(std::uint32_t adler, std::span<std::uint8_t const> bytes) {
    std::uint64_t sum = adler & 0xFFFF;
    std::uint64_t sum_of_sums = adler >> 16;
    while (bytes.size() >= block_bytes) {
        std::size_t const blocks = std::min<std::size_t>(bytes.size() / block_bytes, blocks_per_round);
        add_blocks(sum, sum_of_sums, bytes.data(), blocks);
        sum %= adler_modulus;
        sum_of_sums %= adler_modulus;
        bytes = bytes.subspan(blocks * block_bytes);
    }
    add_bytes(sum, sum_of_sums, bytes);
    return static_cast<std::uint32_t>(sum_of_sums % adler_modulus) << 16 | static_cast<std::uint32_t>(sum % adler_modulus);
}

std::uint32_t crc32(std::uint32_t crc, std::span<std::uint8_t const> bytes) {
    // libdeflate takes a null buffer as a call for the starting value, whatever the CRC given.
    if (bytes.empty()) return crc;
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace picture
