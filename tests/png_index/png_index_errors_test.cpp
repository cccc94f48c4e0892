// What the index says of a file it cannot show: each fault in plain words, naming the chunk and where,
// on a table of broken files; a file cut short anywhere; and what a file may hold that still shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_index/png_files.h"
#include "support/worked_example.h"

namespace {

using png_files::assemble;
using png_files::chunk;
using png_files::ihdr;
using png_files::with_ihdr;
using png_files::zlib;

// What the index says of the file: its failure, or "" when it takes it.
std::string verdict(std::string const& png, std::size_t piece_bytes = 1 << 16) {
    // The spacing stays at the default, so cases differ only in their bytes and in how these are
    // cut into pieces.
    auto index = png_files::index_of(png, png_index::default_spacing, piece_bytes);
    return index.ok() ? std::string{} : index.error().message;
}

// The string is taken by value, so the caller's picture stays whole. XOR with 0x10 turns one bit
// over, so the byte changes whatever it held. `at` must lie inside the string. In the worked
// example byte 30 is part of IHDR's CRC: the chunk starts at 8, and 8 bytes of head and 13 of data
// put the CRC at bytes 29 to 32.
std::string flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
}

// Rows of filter type 0 and the given bytes, as a whole stream.
std::string rows(std::uint32_t height, std::string const& row) {
    // `row` must be as long as the header's row without its filter byte: 2 bytes for two palette
    // pixels of 8 bits, 12 for two RGB pixels of 16 bits.
    std::string raw;
    // '\0' is added as a char, which keeps the zero byte; the literal "\0" would add nothing.
    for (std::uint32_t y = 0; y < height; ++y) raw += '\0' + row;
    return zlib(raw);
}

class PngIndexErrors : public testing::Test {
protected:
    // Drawn once for the suite: the tests only read it and build their broken files from copies.
    static void SetUpTestSuite() { worked = new std::string(png_files::program_picture(support::worked_example)); }
    static void TearDownTestSuite() { delete worked; }
    static std::string* worked;  // the worked example's graph.png: IHDR at 8, one IDAT at 33, IEND last
};
std::string* PngIndexErrors::worked = nullptr;

TEST_F(PngIndexErrors, EachFaultInPlainWords) {
    std::string const& w = *worked;
    std::string const sig = w.substr(0, 8);
    // The IDAT chunk's data alone: the chunk starts at 33, and 8 skips its length and type. The
    // last four bytes are the stream's Adler-32, so flipping the last one and assembling the file
    // again with right CRCs leaves the checksum as the only fault.
    std::string const w_stream = w.substr(33 + 8, png_files::chunks_of(w)[1].length);
    // IEND has no data, so it takes 12 bytes: length, type and CRC, four each. By the same count
    // w.size() - 13 is the last byte of IDAT's CRC.
    std::string const iend = "at byte " + std::to_string(w.size() - 12);
    std::string const filtered = png_files::filtered_png({17, 60, 100, 0, 1});
    // Chunks of 100 bytes spread the stream over several IDATs, so chunks[3] is the second of
    // them, and a tEXt put before it parts the image data. With 3 bytes of data that tEXt takes 4
    // + 4 + 3 + 4 = 15 bytes, so the IDAT at fault stands 15 bytes after its old offset.
    auto const chunks = png_files::chunks_of(filtered);  // IHDR, tEXt, IDAT...
    // A row is 1 filter byte and 6 bytes of pixels, so both rows take 14 bytes, as in the filter
    // type 7 case. Other streams under this header are a few bytes written by hand: 0x78 0x01 is a
    // valid zlib header, and 0xFF then opens a block of the reserved type 3; 0xBB has the preset
    // dictionary bit (0x20) set; the low four bits of 0x79 give method 9, where deflate is 8.
    std::string const rgb2 = ihdr(2, 2, 8, 2);
    struct Case {
        char const* name;
        std::string png;
        // Compared whole, so a change of wording or of a byte offset in the index fails here.
        std::string message;
    };
    // Extra chunks are spliced in at byte 33, right after IHDR (8 bytes of signature and 25 of
    // chunk). Header cases on the worked example use with_ihdr, as a CRC left wrong would be a
    // second fault. Several sizes are one off a limit: 1061 and 1059 rows against the picture's
    // 1060, 1048577 pixels against 1048576, and 2^31 rows where PNG ends at 2^31 - 1. Byte strings
    // that hold a NUL carry their length, since a plain literal would end at it.
    Case const cases[] = {
        {"empty", "", "the file is empty"},
        {"a JPEG", "\xFF\xD8\xFF\xE0\x00\x10JFIF", "it is not a PNG file: it does not start with the PNG signature"},
        {"text", "1:2\n2:1\n1,2\n", "it is not a PNG file: it does not start with the PNG signature"},
        {"half a signature", w.substr(0, 5), "it is not a PNG file: it has only 5 bytes, fewer than the PNG signature"},
        {"cut after the signature", w.substr(0, 8), "the file is cut short: it ends at byte 8, before its IEND chunk"},
        {"cut in IHDR's head", w.substr(0, 12), "the file is cut short: it ends at byte 12, inside the head of a chunk"},
        {"cut in IHDR", w.substr(0, 20), "the file is cut short: it ends at byte 20, inside chunk IHDR at byte 8"},
        {"cut in IDAT", w.substr(0, 5000), "the file is cut short: it ends at byte 5000, inside chunk IDAT at byte 33"},
        {"cut before IEND", w.substr(0, w.size() - 12), "the file is cut short: it ends " + iend + ", before its IEND chunk"},
        {"cut in IEND", w.substr(0, w.size() - 2), "the file is cut short: it ends at byte " + std::to_string(w.size() - 2) +
                                                       ", inside chunk IEND " + iend},
        {"IHDR's CRC flipped", flipped(w, 30), "chunk IHDR at byte 8 has a wrong CRC: the file is damaged"},
        {"IDAT's CRC flipped", flipped(w, w.size() - 13), "chunk IDAT at byte 33 has a wrong CRC: the file is damaged"},
        {"a byte of IDAT flipped", flipped(w, 3000), "chunk IDAT at byte 33 has a wrong CRC: the file is damaged"},
        {"IEND's CRC flipped", flipped(w, w.size() - 1), "chunk IEND " + iend + " has a wrong CRC: the file is damaged"},
        {"a palette PNG", assemble(ihdr(2, 2, 8, 3), rows(2, std::string("\0\1", 2)), 1 << 20, chunk("PLTE", std::string(6, 'x'))),
         "it is a palette PNG of 8 bits per sample (colour type 3); only 8-bit RGB PNGs are shown"},
        {"a 16-bit PNG", assemble(ihdr(2, 2, 16, 2), rows(2, std::string(12, 'x'))),
         "it is an RGB PNG of 16 bits per sample (colour type 2); only 8-bit RGB PNGs are shown"},
        {"greyscale", with_ihdr(w, ihdr(800, 1060, 8, 0)),
         "it is a greyscale PNG of 8 bits per sample (colour type 0); only 8-bit RGB PNGs are shown"},
        {"RGB with alpha", with_ihdr(w, ihdr(800, 1060, 8, 6)),
         "it is an RGB PNG with alpha of 8 bits per sample (colour type 6); only 8-bit RGB PNGs are shown"},
        {"interlaced", with_ihdr(w, ihdr(800, 1060, 8, 2, 1)), "it is interlaced (Adam7); only PNGs that are not interlaced are shown"},
        {"no width", with_ihdr(w, ihdr(0, 1060, 8, 2)), "its header gives a size of 0 x 1060 pixels, which a PNG cannot have"},
        {"too tall", with_ihdr(w, ihdr(800, 0x80000000u, 8, 2)), "its header gives a size of 800 x 2147483648 pixels, which a PNG cannot have"},
        {"too wide", with_ihdr(w, ihdr((1 << 20) + 1, 1060, 8, 2)), "it is 1048577 pixels wide; PNGs up to 1048576 pixels wide are shown"},
        {"colour type 5", with_ihdr(w, ihdr(800, 1060, 8, 5)), "its header gives colour type 5, which PNG does not have"},
        {"bit depth 7", with_ihdr(w, ihdr(800, 1060, 7, 2)), "its header gives an RGB PNG a bit depth of 7, which PNG does not have"},
        {"interlace method 2", with_ihdr(w, ihdr(800, 1060, 8, 2, 2)), "its header gives interlace method 2, which PNG does not have"},
        {"IHDR of 12 bytes", sig + chunk("IHDR", ihdr(800, 1060, 8, 2).substr(0, 12)) + w.substr(33),
         "chunk IHDR at byte 8 has 12 bytes of data, not 13"},
        {"IEND first", sig + chunk("IEND", ""), "its first chunk is IEND, not IHDR: the file is damaged"},
        {"a second IHDR", w.substr(0, 33) + w.substr(8, 25) + w.substr(33), "chunk IHDR at byte 33 is a second IHDR"},
        {"no IDAT", w.substr(0, 33) + chunk("IEND", ""), "it has no IDAT chunk: the file holds no image data"},
        {"an unknown critical chunk", w.substr(0, 33) + chunk("ABCD", "x") + w.substr(33),
         "chunk ABCD at byte 33 is a critical chunk that this viewer does not know, so the picture cannot be read"},
        {"a chunk type that is no type", w.substr(0, 33) + chunk("AB D", "x") + w.substr(33),
         "the chunk at byte 33 has no valid type: the file is damaged or is not a PNG"},
        {"IDAT chunks apart", filtered.substr(0, chunks[3].offset) + chunk("tEXt", std::string_view{"a\0b", 3}) +
                                  filtered.substr(chunks[3].offset),
         "chunk IDAT at byte " + std::to_string(chunks[3].offset + 15) +
             " comes after other chunks that follow the image data: its IDAT chunks must be one after another"},
        {"bytes after IEND", w + "more", "the file goes on after its IEND chunk, which ends at byte " + std::to_string(w.size())},
        {"a row more than the stream", with_ihdr(w, ihdr(800, 1061, 8, 2)),
         "the image data ends early: it holds 1060 of the 1061 rows that the header gives, in chunk IDAT at byte 33"},
        {"a row less than the stream", with_ihdr(w, ihdr(800, 1059, 8, 2)),
         "the image data holds more than the 1059 rows that the header gives, in chunk IDAT at byte 33"},
        {"an invalid deflate block", assemble(rgb2, std::string("\x78\x01\xFF\xFF", 4)),
         "the image data cannot be inflated: isal_inflate failed, error -1 (an invalid deflate block), in chunk IDAT at byte 33"},
        {"a wrong Adler-32", assemble(ihdr(800, 1060, 8, 2), flipped(w_stream, w_stream.size() - 1)),
         "the image data cannot be inflated: isal_inflate failed, error -6 (a wrong checksum), in chunk IDAT at byte 33"},
        {"a preset dictionary", assemble(rgb2, std::string("\x78\xBB\0\0\0\0", 6)),
         "the image data cannot be inflated: isal_read_zlib_header failed, error 6 (a preset dictionary, which a PNG may not "
         "have), in chunk IDAT at byte 33"},
        {"not deflate", assemble(rgb2, std::string("\x79\x9C\0\0", 4)),
         "the image data cannot be inflated: isal_read_zlib_header failed, error -5 (a compression method other than deflate), "
         "in chunk IDAT at byte 33"},
        {"filter type 7", assemble(rgb2, zlib(std::string("\7abcdef\0abcdef", 14))),
         "row 0 has filter type 7, which PNG does not have, in chunk IDAT at byte 33"},
        {"bytes after the stream", assemble(ihdr(800, 1060, 8, 2), w_stream + "abcd"),
         "4 bytes of image data follow the end of its zlib stream, in chunk IDAT at byte 33"},
        {"an empty stream", assemble(rgb2, zlib("")),
         "the image data ends early: it holds 0 of the 2 rows that the header gives, in chunk IDAT at byte 33"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdict(c.png), c.message);
        // Piece boundaries now fall inside the signature, the chunk heads and the CRCs, so the
        // index has to carry its state from call to call and still give the same offsets as with
        // pieces of 64 KiB.
        EXPECT_EQ(verdict(c.png, 1), c.message) << "fed a byte at a time";
    }
}

// Wherever the file stops, the index says it was cut short, and where.
TEST_F(PngIndexErrors, CutShortAnywhere) {
    std::string const& w = *worked;
    std::vector<std::size_t> cuts;
    // The cuts fall before a chunk, inside its head (+1, +7), right after the head (+8), one byte
    // on (+9), before the CRC (+8 + length) and two bytes into it. For IHDR, with 13 bytes of
    // data, they are 8, 9, 15, 16, 17, 29 and 31. IEND has no data, so there +9 is already in the
    // CRC. A cut below 8 would get the signature's message instead, and one at w.size() would be
    // the whole file.
    for (png_files::ChunkAt const& c : png_files::chunks_of(w))
        for (std::size_t at : {c.offset, c.offset + 1, c.offset + 7, c.offset + 8, c.offset + 9, c.offset + 8 + c.length,
                               c.offset + 10 + c.length})
            if (at >= 8 && at < w.size()) cuts.push_back(at);
    // Adds cuts deep in the image data, at 8, 1005, 2002 and so on, where part of the stream has
    // been read.
    for (std::size_t at = 8; at < w.size(); at += 997) cuts.push_back(at);
    for (std::size_t at : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(at));
        // rfind at position 0 asks whether the message starts with this text; what follows differs
        // from cut to cut. The comma after the number keeps a cut at 12 from matching a message
        // about byte 120.
        EXPECT_EQ(verdict(w.substr(0, at)).rfind("the file is cut short: it ends at byte " + std::to_string(at) + ", ", 0), 0u);
    }
}

// What a decoder may skip is skipped: ancillary chunks anywhere, a suggested palette, empty IDAT
// chunks; and a stream that ends in its last chunk's first bytes.
TEST_F(PngIndexErrors, WhatAFileMayHoldBesidesItsImage) {
    std::string const& w = *worked;
    // The length 18 counts the NUL between keyword and text (8 + 1 + 9); a view made from the
    // literal alone would end at it.
    std::string const text = chunk("tEXt", std::string_view{"Software\0elsewhere", 18});
    // IEND's start, so w.substr(33, iend - 33) is the whole IDAT chunk with its head and CRC.
    std::size_t const iend = w.size() - 12;
    std::string const w_stream = w.substr(33 + 8, png_files::chunks_of(w)[1].length);
    struct Case {
        char const* name;
        std::string png;
    };
    // The text chunks stand on either side of the IDAT run, not within it, as image data in two
    // runs is refused. The palette's 9 bytes are three entries. Chunks of w_stream.size() - 2
    // bytes leave two bytes for the second chunk, which splits the four bytes of the Adler-32: the
    // index has to go on to the next chunk for the rest of the checksum.
    Case const cases[] = {
        {"ancillary chunks before and after the image data", w.substr(0, 33) + text + w.substr(33, iend - 33) + text + w.substr(iend)},
        {"a suggested palette", w.substr(0, 33) + chunk("PLTE", std::string(9, 'p')) + w.substr(33)},
        {"empty IDAT chunks", w.substr(0, 33) + chunk("IDAT", "") + w.substr(33, iend - 33) + chunk("IDAT", "") + w.substr(iend)},
        {"IDAT chunks of one byte", assemble(ihdr(800, 1060, 8, 2), w_stream, 1)},
        {"the Adler-32 alone in the last chunk", assemble(ihdr(800, 1060, 8, 2), w_stream, w_stream.size() - 2)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdict(c.png), "");
    }
}

}  // namespace
