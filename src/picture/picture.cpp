#include "picture/picture.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/progress.h"
#include "common/verify.h"
#include "picture/chart/chart.h"
#include "picture/chart/cover.h"
#include "picture/chart/layout.h"
#include "picture/chart/style.h"
#include "picture/page.h"
#include "picture/png/png_file.h"
#include "picture/rows.h"

namespace picture {

namespace {

// Rows between two reports of progress: a few milliseconds of work, finer than a progress bar shows,
// where a report for every row cost the page's tallest picture 4 % of its run (bench/README.md).
constexpr std::uint32_t rows_per_progress = 4096;

}  // namespace

Picture::Picture(ChartItems&& items, TextLines const& text, Fonts& fonts, std::uint32_t height,
                 std::unique_ptr<Canvas> chart, std::unique_ptr<Canvas> strip)
    : m_items(std::move(items)), m_text(text), m_fonts(fonts), m_height(height), m_chart(std::move(chart)),
      m_strip(std::move(strip)) {}

common::Result<std::unique_ptr<Picture>> Picture::draw(ChartItems&& items, TextLines const& text, Fonts& fonts) {
    common::Result<std::uint32_t> const height = canvas_height(text.count);
    if (!height.ok()) return height.error();
    auto chart = Canvas::create(canvas_width, chart_rows);
    if (!chart.ok()) return chart.error();
    auto strip = Canvas::create(canvas_width, strip_rows, chart_rows);
    if (!strip.ok()) return strip.error();
    chart.value()->fill(background_colour);
    std::unique_ptr<Picture> picture(new Picture(std::move(items), text, fonts, height.value(),
                                                 std::move(chart).value(), std::move(strip).value()));
    Canvas& rows = *picture->m_chart;
    ChartItems const& drawn = picture->m_items;
    Cover cover = Cover::pays(drawn) ? Cover::plan(rows, fonts, drawn) : Cover::everything_shows();
    picture->m_drawn = draw_chart(rows, fonts, drawn, cover);
    return picture;
}

// A chart that failed part way leaves the text region background.
TextLines Picture::drawn_text() const {
    if (!m_drawn.ok()) return {};
    return {m_failed_line ? *m_failed_line + 1 : m_text.count, m_text.make};
}

// Every row is asked for, even once the writing has failed, so that a line of text that cannot be drawn
// is found wherever it lies: a failed drawing is reported before a failed write.
std::pair<common::Status, common::Status> Picture::pass(std::function<common::Status(std::uint8_t const*)> const& write) {
    TextLines const text = drawn_text();
    PictureRows rows(*m_chart, *m_strip, text, m_fonts, m_height);
    common::Status written = common::success();
    for (std::uint32_t row = 0; row < m_height; ++row) {
        if (row % rows_per_progress == 0) common::report_progress(common::Stage::rows, row, m_height);
        std::uint8_t const* data = rows.next();
        if (written.ok()) written = write(data);
    }
    common::report_progress(common::Stage::rows, m_height, m_height);
    if (std::optional<std::size_t> const failed = rows.failed_line()) m_failed_line = failed;
    return {rows.text_drawn(), std::move(written)};
}

common::Status Picture::save(std::string const& file_name) {
    auto const save_once = [&] {
        auto png = PngFile::create(file_name, canvas_width, m_height);
        common::Status opened = png.ok() ? common::success() : common::Status{png.error()};
        auto [text_drawn, written] = pass([&](std::uint8_t const* row) {
            return opened.ok() ? png.value()->write_row(row) : opened;
        });
        if (written.ok()) written = png.value()->finish();
        return std::pair{std::move(text_drawn), std::move(written)};
    };
    auto const [text_drawn, written] = save_once();
    if (!m_drawn.ok()) return m_drawn;
    if (!text_drawn.ok()) return text_drawn;
    if (!written.ok()) {
        (void)save_once();  // a failed write is tried once more, and its outcome ignored
        return written;
    }
    return common::success();
}

common::Status Picture::encode(PngSink sink) {
    auto encoder = PngEncoder::create(canvas_width, m_height, std::move(sink));
    if (!encoder.ok()) return encoder.error();
    auto [text_drawn, written] = pass([&](std::uint8_t const* row) { return encoder.value()->write_row(row); });
    if (written.ok()) written = encoder.value()->finish();
    if (!m_drawn.ok()) return m_drawn;
    if (!text_drawn.ok()) return text_drawn;
    return written;
}

common::Status Picture::check_text() {
    TextLines const text = drawn_text();
    PictureRows rows(*m_chart, *m_strip, text, m_fonts, m_height);
    for (std::size_t k = 0; k < text.count; ++k) (void)rows.row(static_cast<std::uint32_t>(chart_rows + k * strip_rows));
    if (std::optional<std::size_t> const failed = rows.failed_line()) m_failed_line = failed;
    return m_drawn.ok() ? rows.text_drawn() : m_drawn;
}

common::Status Picture::rows(std::uint32_t first, std::uint32_t end, Channels channels,
                             std::span<std::uint8_t> into) const {
    std::size_t const pixel_bytes = static_cast<std::size_t>(channels);
    VERIFY(first <= end && end <= m_height);
    VERIFY(into.size() == std::size_t{end - first} * canvas_width * pixel_bytes);
    // Only rows of text need a strip of their own; the chart's rows are copied as they are held.
    std::unique_ptr<Canvas> strip;
    std::optional<PictureRows> text_rows;
    TextLines const text = drawn_text();
    if (end > chart_rows) {
        auto made = Canvas::create(canvas_width, strip_rows, chart_rows);
        if (!made.ok()) return made.error();
        strip = std::move(made).value();
        text_rows.emplace(*m_chart, *strip, text, m_fonts, m_height);
    }
    std::uint8_t* out = into.data();
    for (std::uint32_t y = first; y < end; ++y) {
        std::uint8_t const* row = y < chart_rows ? m_chart->row_data(static_cast<int>(y)) : text_rows->row(y);
        if (channels == Channels::rgb) {
            out = std::copy_n(row, m_chart->row_bytes(), out);
            continue;
        }
        for (std::uint32_t x = 0; x < canvas_width; ++x, row += bytes_per_pixel) {
            out = std::copy_n(row, bytes_per_pixel, out);
            *out++ = 255;
        }
    }
    return common::success();
}

common::Status draw_image(graph_data::NodeTable nodes, graph_data::Path const& path,
                          graph_data::LoopList const& loops, TextLines const& text, common::Output& out,
                          std::string const& file_name) {
    PositionMap positions = place_nodes(nodes);
    Fonts fonts;
    // The items keep what they need of the table and the positions, which are freed before the drawing.
    auto picture = Picture::draw(ChartItems(std::move(nodes), std::move(positions), path, loops), text, fonts);
    if (!picture.ok()) return picture.error();
    common::Status const saved = picture.value()->save(file_name);
    if (!saved.ok()) return saved;
    out << saved_line;
    return common::success();
}

}  // namespace picture
