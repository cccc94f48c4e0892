#include "picture/canvas.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "picture/png_out.h"

namespace picture {

namespace {

// A tall canvas is tens of megabytes that are all touched at once, and on small pages the first touch
// (one page fault per 4 KiB) costs more than encoding the whole picture. Huge pages are only a hint:
// where the system has none, or declines, nothing changes but the speed.
void prefer_huge_pages([[maybe_unused]] std::uint8_t* pixels, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    long const page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    auto const page_bytes = static_cast<std::uintptr_t>(page);
    auto const begin = reinterpret_cast<std::uintptr_t>(pixels);
    std::uintptr_t const first = (begin + page_bytes - 1) / page_bytes * page_bytes;
    std::uintptr_t const end = (begin + bytes) / page_bytes * page_bytes;  // whole pages of the buffer only
    if (first < end) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

common::Result<std::unique_ptr<Canvas>> Canvas::create(std::uint32_t width, std::uint32_t height,
                                                       std::string file_name) {
    std::size_t const max = std::numeric_limits<std::size_t>::max();
    if (width == 0 || height == 0 || std::size_t{width} > max / 3 / height)
        return common::Error{"canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large"};
    std::size_t const bytes = std::size_t{width} * height * 3;
    PixelBuffer pixels{static_cast<std::uint8_t*>(std::calloc(bytes, 1))};
    if (!pixels)
        return common::Error{"cannot allocate a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels (" + std::to_string(bytes) + " bytes)"};
    // A block this large comes from the kernel already zeroed and not yet touched, so the hint still
    // comes before the first touch: the background fill.
    prefer_huge_pages(pixels.get(), bytes);
    return std::unique_ptr<Canvas>(new Canvas(width, height, std::move(pixels), std::move(file_name)));
}

Canvas::Canvas(std::uint32_t width, std::uint32_t height, PixelBuffer pixels, std::string file_name)
    : m_width(width), m_height(height), m_pixels(std::move(pixels)), m_file_name(std::move(file_name)) {}

Canvas::~Canvas() {
    if (!m_written && !m_file_name.empty()) (void)write_png(*this, m_file_name);
}

Rgb Canvas::at(int column, int row) const {
    std::uint8_t const* p = m_pixels.get() + static_cast<std::size_t>(row) * row_bytes() +
                            static_cast<std::size_t>(column) * 3;
    return {p[0], p[1], p[2]};
}

void Canvas::fill(Rgb colour) {
    std::uint8_t* const first_row = m_pixels.get();
    for (std::uint32_t column = 0; column < m_width; ++column) {
        first_row[column * 3] = colour.r;
        first_row[column * 3 + 1] = colour.g;
        first_row[column * 3 + 2] = colour.b;
    }
    for (std::uint32_t row = 1; row < m_height; ++row)
        std::memcpy(first_row + row * row_bytes(), first_row, row_bytes());
}

void Canvas::fill_span(int row, int first, int last, Rgb colour) {
    std::uint8_t* p = pixel(first, row);
    for (int column = first; column <= last; ++column, p += 3) {
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
    }
}

common::Status Canvas::save() {
    common::Status status = write_png(*this, m_file_name);
    if (status.ok()) m_written = true;
    return status;
}

}  // namespace picture
