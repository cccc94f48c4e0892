#pragma once
// graph.png written again from a session, a band of rows at a time: the same encoder, size and rows as
// the run's own file, so the same bytes, handed out as they are made. It holds a band and the encoder's
// buffers, never the file: a download of a 125 MB picture costs a few MiB.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"
#include "picture/png/png_encode.h"
#include "session/session.h"

namespace session {

class PictureFile {
public:
    // Only a picture that was drawn and saved whole: one that failed part way was a file cut short,
    // which nothing here could tell from a whole one.
    static common::Result<std::unique_ptr<PictureFile>> open(Session const& session);
    static common::Result<std::unique_ptr<PictureFile>> open(Session&&) = delete;
    PictureFile(PictureFile const&) = delete;  // the encoder's sink points into it
    PictureFile& operator=(PictureFile const&) = delete;

    // The file's next bytes: at least at_least of them (and at most a band's worth more), fewer only
    // where the file ends; empty once it has. Valid until the next call. A failure (no memory for a
    // band's text, say) is kept and given back again.
    common::Result<std::span<std::uint8_t const>> next(std::size_t at_least);
    bool ended() const { return m_ended; }  // the last bytes have been handed out
    std::uint64_t written() const { return m_written; }  // bytes handed out so far

private:
    explicit PictureFile(Session const& session);
    common::Status encode_band();

    Session const& m_session;
    std::uint32_t m_height;
    std::uint32_t m_next_row = 0;
    std::unique_ptr<picture::PngEncoder> m_encoder;
    std::vector<std::uint8_t> m_band;     // the rows being encoded
    std::vector<std::uint8_t> m_pending;  // what the encoder gave since the last call
    common::Status m_status = common::success();
    std::uint64_t m_written = 0;
    bool m_ended = false;
};

}  // namespace session
