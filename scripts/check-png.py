#!/usr/bin/env python3
"""Decodes a graph.png in full and checks it is the picture a good run draws.

usage: check-png.py FILE WIDTH HEIGHT

Every chunk's CRC, an 8-bit RGB non-interlaced header of the given size, image data that inflates to
exactly the rows the header promises, each row's filter undone; then the corner is the background and
the text below the chart was drawn, which fails when no font was found.
"""
import struct
import sys
import zlib

BACKGROUND = (38, 38, 36)
TEXT = (250, 249, 245)
CHART_HEIGHT = 900  # the text region starts below the square chart


def fail(message):
    sys.exit(f"{sys.argv[1]}: {message}")


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("no PNG signature")
    at = 8
    while at < len(data):
        if at + 12 > len(data):
            fail(f"chunk cut short at byte {at}")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            fail(f"bad {kind!r} chunk at byte {at}")
        yield kind, body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def unfilter(raw, width, height):
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(3, stride):
                row[i] = (row[i] + row[i - 3]) & 0xFF
        elif kind == 2:
            row = bytearray((r + p) & 0xFF for r, p in zip(row, previous))
        elif kind == 3:
            for i in range(stride):
                row[i] = (row[i] + ((row[i - 3] if i >= 3 else 0) + previous[i]) // 2) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left, corner = (row[i - 3], previous[i - 3]) if i >= 3 else (0, 0)
                row[i] = (row[i] + paeth(left, previous[i], corner)) & 0xFF
        elif kind != 0:
            fail(f"row {y} has filter type {kind}")
        rows.append(row)
        previous = row
    return rows


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, "rb") as f:
        found = list(chunks(f.read()))
    kinds = [kind for kind, _ in found]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND":
        fail(f"chunks {kinds}")
    header = struct.unpack(">IIBBBBB", found[0][1])
    if header != (width, height, 8, 2, 0, 0, 0):
        fail(f"header (width, height, depth, colour, compression, filter, interlace) is {header}")
    raw = zlib.decompress(b"".join(body for kind, body in found if kind == b"IDAT"))
    if len(raw) != height * (1 + 3 * width):
        fail(f"image data inflates to {len(raw)} bytes")
    rows = unfilter(raw, width, height)
    pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
    if pixel(0, 0) != BACKGROUND:
        fail(f"the corner is {pixel(0, 0)}, not the background")
    text_pixels = sum(pixel(x, y) == TEXT for y in range(CHART_HEIGHT, height) for x in range(width))
    if text_pixels == 0:
        fail("no text below the chart")
    print(f"{path}: {width} x {height} RGB, decoded; {text_pixels} pixels of text below the chart")


main()
