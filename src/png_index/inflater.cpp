#include "png_index/inflater.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include <isa-l.h>

#include "common/verify.h"

namespace png_index {
namespace {

// A snapshot holds ISA-L's state up to its output buffer, then the end of that buffer from where the
// next bytes could still look back. The state is a plain C struct whose only pointers, to the caller's
// input and output, are set again before every call.
constexpr std::size_t state_head_bytes = offsetof(inflate_state, tmp_out_buffer);
constexpr std::int32_t window_bytes = ISAL_DEF_HIST_SIZE;  // the farthest a deflate match looks back

// The zlib header's window size is 2^(8 + info); a PNG's may not pass 32 KiB.
constexpr int largest_window_info = 7;

std::string isal_failure(char const* call, int rc) {
    char const* what = "";
    switch (rc) {
    case ISAL_INVALID_BLOCK: what = " (an invalid deflate block)"; break;
    case ISAL_INVALID_SYMBOL: what = " (an invalid deflate code)"; break;
    case ISAL_INVALID_LOOKBACK: what = " (a match reaching back before the stream's start)"; break;
    case ISAL_INVALID_WRAPPER: what = " (not a zlib header)"; break;
    case ISAL_UNSUPPORTED_METHOD: what = " (a compression method other than deflate)"; break;
    case ISAL_INCORRECT_CHECKSUM: what = " (a wrong checksum)"; break;
    case ISAL_NEED_DICT: what = " (a preset dictionary, which a PNG may not have)"; break;
    default: break;
    }
    return std::string{call} + " failed, error " + std::to_string(rc) + what;
}

std::uint32_t at_most_u32(std::size_t n) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

Inflater::Inflater() : m_state(std::make_unique<inflate_state>()) {
    isal_inflate_init(m_state.get());
    m_state->crc_flag = ISAL_ZLIB;
}

Inflater::Inflater(InflateSnapshot const& snapshot) : m_state(std::make_unique<inflate_state>()), m_header_read(true) {
    VERIFY(snapshot.bytes.size() >= state_head_bytes &&
           snapshot.bytes.size() - state_head_bytes <= sizeof m_state->tmp_out_buffer);
    inflate_state& s = *m_state;
    isal_inflate_init(&s);
    auto* const head = reinterpret_cast<std::uint8_t*>(&s);
    std::memcpy(head, snapshot.bytes.data(), state_head_bytes);
    std::size_t const kept = snapshot.bytes.size() - state_head_bytes;
    std::memcpy(s.tmp_out_buffer, snapshot.bytes.data() + state_head_bytes, kept);
    // The output buffer kept its last bytes only, moved to its front, as ISA-L moves them itself.
    auto const dropped = s.tmp_out_valid - static_cast<std::int32_t>(kept);
    s.tmp_out_valid -= dropped;
    s.tmp_out_processed -= dropped;
    s.crc_flag = ISAL_DEFLATE;
    s.next_in = nullptr;
    s.avail_in = 0;
    s.next_out = nullptr;
    s.avail_out = 0;
}

Inflater::~Inflater() = default;

common::Status Inflater::read_header() {
    isal_zlib_header header{};
    int const rc = isal_read_zlib_header(m_state.get(), &header);
    // A header that asks for a preset dictionary waits for the dictionary's id before it says so.
    if (m_state->block_state == ISAL_ZLIB_DICT) return common::Error{isal_failure("isal_read_zlib_header", ISAL_NEED_DICT)};
    if (rc == ISAL_END_INPUT) return common::success();  // the rest of it comes with the next input
    if (rc != ISAL_DECOMP_OK) return common::Error{isal_failure("isal_read_zlib_header", rc)};
    if (header.dict_flag) return common::Error{isal_failure("isal_read_zlib_header", ISAL_NEED_DICT)};
    if (header.info > largest_window_info)
        return common::Error{"the zlib header gives a window of 2^" + std::to_string(8 + header.info) +
                             " bytes, more than deflate has"};
    m_header_read = true;
    return common::success();
}

common::Result<InflateStep> Inflater::inflate(std::span<std::uint8_t const> input, std::span<std::uint8_t> output) {
    inflate_state& s = *m_state;
    s.next_in = const_cast<std::uint8_t*>(input.data());  // ISA-L only reads its input
    s.avail_in = at_most_u32(input.size());
    s.next_out = output.data();
    s.avail_out = at_most_u32(output.size());
    // The header alone first, so that a snapshot can be taken before the first row.
    if (!m_header_read) {
        if (common::Status header = read_header(); !header.ok()) return header.error();
        return InflateStep{static_cast<std::size_t>(s.next_in - input.data()), 0};
    }
    // ISA-L returns once its input is taken or its output full, or at the stream's end.
    while (!ended() && s.avail_out != 0) {
        std::uint32_t const in_before = s.avail_in;
        std::uint32_t const out_before = s.avail_out;
        if (int rc = isal_inflate(&s); rc != ISAL_DECOMP_OK) return common::Error{isal_failure("isal_inflate", rc)};
        if (s.avail_in == in_before && s.avail_out == out_before) break;  // it needs more input
    }
    return InflateStep{static_cast<std::size_t>(s.next_in - input.data()),
                       static_cast<std::size_t>(s.next_out - output.data())};
}

bool Inflater::ended() const {
    return m_state->block_state == ISAL_BLOCK_FINISH;
}

std::size_t Inflater::bytes_read_past_end() const {
    VERIFY(ended());
    // After the trailer ISA-L's bit buffer starts at a byte: what is left in it came after the stream.
    return static_cast<std::size_t>(std::max(m_state->read_in_length, 0) / 8);
}

InflateSnapshot Inflater::snapshot() const {
    inflate_state const& s = *m_state;
    VERIFY(m_header_read && !ended());
    VERIFY(0 <= s.tmp_out_processed && s.tmp_out_processed <= s.tmp_out_valid &&
           static_cast<std::size_t>(s.tmp_out_valid) <= sizeof s.tmp_out_buffer);
    // Kept: the last 32 KiB before where decoding goes on, and whatever of the buffer is still to be
    // handed out, which lies in it from tmp_out_processed on.
    std::int32_t const from = std::min(s.tmp_out_processed, std::max(s.tmp_out_valid - window_bytes, 0));
    auto const* const head = reinterpret_cast<std::uint8_t const*>(&s);
    InflateSnapshot snapshot;
    snapshot.bytes.reserve(state_head_bytes + static_cast<std::size_t>(s.tmp_out_valid - from));
    snapshot.bytes.assign(head, head + state_head_bytes);
    snapshot.bytes.insert(snapshot.bytes.end(), s.tmp_out_buffer + from, s.tmp_out_buffer + s.tmp_out_valid);
    return snapshot;
}

}  // namespace png_index
