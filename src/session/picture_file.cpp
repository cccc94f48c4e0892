#include "session/picture_file.h"

#include <algorithm>

#include "common/verify.h"
#include "picture/page.h"
#include "picture/picture.h"

namespace session {

namespace {

// Rows drawn and encoded at a time: 256 of 800 pixels are 600 KiB, small beside the encoder's buffers
// and enough that a band costs its rows, not its setup (a strip for the lines of text it crosses).
constexpr std::uint32_t band_rows = 256;

}  // namespace

PictureFile::PictureFile(Session const& session) : m_session(session), m_height(session.picture_height()) {}

common::Result<std::unique_ptr<PictureFile>> PictureFile::open(Session const& session) {
    if (session.reached() < Reached::saved || session.picture_height() == 0)
        return common::Error{"graph.png was not saved whole, so it cannot be written again"};
    std::unique_ptr<PictureFile> file(new PictureFile(session));
    PictureFile* const self = file.get();
    // The run's own file came from Picture::save through this encoder, with the same width and height.
    auto encoder = picture::PngEncoder::create(picture::canvas_width, file->m_height,
                                               [self](std::span<std::uint8_t const> bytes) {
                                                   self->m_pending.insert(self->m_pending.end(), bytes.begin(), bytes.end());
                                                   return common::success();
                                               });
    if (!encoder.ok()) return encoder.error();
    file->m_encoder = std::move(encoder).value();
    return file;
}

common::Status PictureFile::encode_band() {
    std::uint32_t const end = std::min(m_height, m_next_row + band_rows);
    std::size_t const row_bytes = std::size_t{picture::canvas_width} * picture::bytes_per_pixel;
    m_band.resize(std::size_t{end - m_next_row} * row_bytes);
    if (common::Status drawn = m_session.rows(m_next_row, end, picture::Channels::rgb, m_band); !drawn.ok()) return drawn;
    for (std::size_t at = 0; at < m_band.size(); at += row_bytes)
        if (common::Status written = m_encoder->write_row(m_band.data() + at); !written.ok()) return written;
    m_next_row = end;
    if (m_next_row == m_height) return m_encoder->finish();
    return common::success();
}

common::Result<std::span<std::uint8_t const>> PictureFile::next(std::size_t at_least) {
    if (!m_status.ok()) return m_status.error();
    m_pending.clear();  // handed out by the last call
    while (m_pending.size() < std::max<std::size_t>(at_least, 1) && m_next_row < m_height) {
        m_status = encode_band();
        if (!m_status.ok()) return m_status.error();
    }
    // finish() has handed on the last IDAT chunk and IEND once every row is in, and all of it goes now.
    m_ended = m_next_row == m_height;
    m_written += m_pending.size();
    return std::span<std::uint8_t const>(m_pending);
}

}  // namespace session
