#!/usr/bin/env python3
"""Makes the application's small images (run from this folder; standard library only)."""
import struct
import zlib


def write_png(name, width, height, pixel):
    """Writes an RGBA PNG whose pixel (x, y) is pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def folder(x, y):
    """A folder: a tab at the top left over a body, in yellow with a darker outline."""
    tab = 3 <= y < 6 and 2 <= x < 11
    body = 6 <= y < 21 and 2 <= x < 22
    if not (tab or body):
        return (0, 0, 0, 0)
    edge = y in (3, 20) or x in (2, 21) or (y == 6 and x >= 11) or (tab and x == 10)
    return (176, 128, 16, 255) if edge else (244, 196, 64, 255)


write_png("folder_24.png", 24, 24, folder)
