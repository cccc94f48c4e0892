/*
 * Builds PNG files byte by byte for tests and feeds PNG bytes, piece by piece, to the indexer and
 * the row reader. filtered_png makes rows, filters them, compresses them through zlib and has
 * assemble frame the stream in chunks; program_picture takes the app's own output instead.
 * index_of turns such bytes into an index, which rows_of then needs together with the same bytes,
 * since reading starts at an offset the reader gives. A failed compression or app run throws,
 * while indexing and reading failures come back as errors.
 */
#include "png_index/png_files.h"

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>

#include <zlib.h>

#include "png_index/row_reader.h"
#include "support/run_app.h"
#include "support/temp_dir.h"

namespace png_files {
namespace {

void put_be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

std::uint32_t read_be32(std::string const& s, std::size_t at) {
    // Through unsigned char first: where char is signed, a byte of 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the higher bytes.
    auto const byte = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(s[at + i])}; };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::span<std::uint8_t const> bytes_of(std::string_view s) {
    return {reinterpret_cast<std::uint8_t const*>(s.data()), s.size()};
}

// The filters, applied here as an encoder applies them, independently of the index's undoing of them.
std::uint8_t predictor(int type, int left, int above, int upper_left) {
    switch (type) {
    case 1: return static_cast<std::uint8_t>(left);
    case 2: return static_cast<std::uint8_t>(above);
    // The sum is taken in int, so it keeps its ninth bit: 255 and 254 give 254.
    case 3: return static_cast<std::uint8_t>((left + above) / 2);
    case 4: {
        // Paeth: the neighbour nearest to p wins, ties going to left, then above. Left 50, above
        // 60 and upper left 40 give p = 70 and distances 20, 10 and 30, so above is taken.
        int const p = left + above - upper_left;
        int const pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upper_left);
        return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? left : pb <= pc ? above : upper_left);
    }
    default: return 0;
    }
}

}  // namespace

std::string zlib(std::string const& raw, int level) {
    // The worst case for this input, so the output always has room; compress2 then sets size to
    // the bytes really written.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<Bytef const*>(raw.data()),
                  static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string assemble(std::string_view ihdr_data, std::string const& stream, std::size_t chunk_bytes, std::string_view between) {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += chunk("IHDR", ihdr_data);
    png += between;
    // chunk_bytes must be above zero, or the loop never advances. A stream of 10 bytes cut by 4
    // gives IDATs of 4, 4 and 2; an empty one gives none.
    for (std::size_t at = 0; at < stream.size(); at += chunk_bytes) png += chunk("IDAT", stream.substr(at, chunk_bytes));
    png += chunk("IEND", "");
    return png;
}

std::string program_picture(std::string const& data) {
    support::TempDir dir;
    dir.write("Data.txt", data);
    support::RunResult const run = support::run_app(dir.path());
    if (run.exit_status != 0) throw std::runtime_error("the program failed: " + run.err);
    return dir.read("graph.png");
}

std::string chunk(std::string_view type, std::string_view data) {
    std::string out;
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    out.append(type);
    out.append(data);
    // The CRC covers the type and the data but not the length, hence the 4 bytes skipped at the
    // front.
    uLong crc = crc32(0, reinterpret_cast<Bytef const*>(out.data() + 4), static_cast<uInt>(4 + data.size()));
    put_be32(out, static_cast<std::uint32_t>(crc));
    return out;
}

std::string ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace) {
    std::string data;
    put_be32(data, width);
    put_be32(data, height);
    data += static_cast<char>(bit_depth);
    data += static_cast<char>(colour_type);
    // Compression and filter method, for which PNG defines only 0.
    data += '\0';
    data += '\0';
    data += static_cast<char>(interlace);
    return data;
}

std::string with_ihdr(std::string const& png, std::string_view ihdr_data) {
    // Expects IHDR first with its usual 13 bytes: 8 of signature, 12 of length, type and CRC, and
    // 13 of data make 33 bytes to replace. The new data may have any length.
    return png.substr(0, 8) + chunk("IHDR", ihdr_data) + png.substr(8 + 12 + 13);
}

std::vector<ChunkAt> chunks_of(std::string const& png) {
    std::vector<ChunkAt> chunks;
    // Stops when fewer than 12 bytes are left. A chunk whose stated length runs past the end is
    // still listed, as the last one.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t const length = read_be32(png, at);
        chunks.push_back({at, png.substr(at + 4, 4), length});
        at += 12 + std::size_t{length};
    }
    return chunks;
}

std::string filtered_png(Filtered const& made) {
    std::size_t const row_bytes = std::size_t{made.width} * 3;
    std::mt19937 random(made.seed);
    std::string raw;
    // The row above the first counts as zeros, as the PNG filters require.
    std::vector<std::uint8_t> above(row_bytes, 0), row(row_bytes);
    for (std::uint32_t y = 0; y < made.height; ++y) {
        // Noise on a third of the rows, a gradient with a few specks on the rest.
        for (std::size_t i = 0; i < row_bytes; ++i)
            row[i] = y % 3 == 0 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(i * 7 + y * 3 + (random() % 16 == 0 ? random() : 0));
        // Cycles through all five filters; shift picks the first row's, so a shift of 2 gives 2,
        // 3, 4, 0, 1.
        int const type = static_cast<int>((y + made.shift) % 5);
        raw += static_cast<char>(type);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            int const left = i >= 3 ? row[i - 3] : 0;
            int const upper_left = i >= 3 ? above[i - 3] : 0;
            // The difference wraps modulo 256: 10 less a prediction of 250 is stored as 16, and
            // 250 + 16 wraps back to 10.
            raw += static_cast<char>(static_cast<std::uint8_t>(row[i] - predictor(type, left, above[i], upper_left)));
        }
        above = row;
    }
    // The text's length is given because it holds a NUL, where a view made from the bare literal
    // would end.
    return assemble(ihdr(made.width, made.height, 8, 2), zlib(raw, made.level), made.chunk_bytes,
                    chunk("tEXt", std::string_view{"Comment\0made by the tests", 25}));
}

common::Result<png_index::PngIndex> index_of(std::string const& png, png_index::Spacing spacing, std::size_t piece_bytes) {
    png_index::PngIndexer indexer(spacing);
    for (std::size_t at = 0; at < png.size(); at += piece_bytes)
        if (common::Status fed = indexer.feed(bytes_of(std::string_view{png}.substr(at, piece_bytes))); !fed.ok())
            return fed.error();
    return indexer.finish();
}

common::Result<std::string> rows_of(png_index::PngIndex const& index, std::string const& png, std::uint32_t first,
                                    std::uint32_t end, std::size_t piece_bytes) {
    std::string rows;
    std::uint32_t next = first;
    bool in_order = true;
    auto reader = png_index::RowReader::start(index, first, end, [&](std::uint32_t row, std::span<std::uint8_t const> rgb) {
        // Once a row is out of turn, in_order stays false, whatever follows.
        in_order = in_order && row == next++;
        rows.append(reinterpret_cast<char const*>(rgb.data()), rgb.size());
    });
    if (!reader.ok()) return reader.error();
    png_index::RowReader& r = *reader.value();
    // Feeding starts where the reader asks, not at the file's start, and ends as soon as it has
    // its rows.
    for (std::size_t at = r.read_from(); at < png.size() && !r.done(); at += piece_bytes)
        if (common::Status fed = r.feed(bytes_of(std::string_view{png}.substr(at, piece_bytes))); !fed.ok()) return fed.error();
    if (!r.done()) return common::Error{"the rows were not all there by the end of the file"};
    if (!in_order) return common::Error{"the rows came out of order"};
    return rows;
}

}  // namespace png_files
