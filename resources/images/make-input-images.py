#!/usr/bin/env python3
"""Makes the session input's images (run from this folder; standard library only): the four
arrows of the key toolbar and the joystick's base and knob."""
import math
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


CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)


def arrow(direction):
    """A white triangle on clear, pointing left, up, down or right, for a 24 x 24 button image."""

    def pixel(x, y):
        u, v = {"left": (x, y), "right": (23 - x, y), "up": (y, x), "down": (23 - y, x)}[direction]
        # Tip at u = 6, base at u = 17, half height growing towards the base.
        if 6 <= u <= 17 and abs(v - 11.5) <= (u - 6) * 0.6:
            return WHITE
        return CLEAR

    return pixel


def ring(size, outer, inner, colour):
    """A ring (or a disc when inner is 0) centred in a size x size image."""

    def pixel(x, y):
        d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
        return colour if inner <= d <= outer else CLEAR

    return pixel


for name in ("left", "up", "down", "right"):
    write_png(name + ".png", 24, 24, arrow(name))
write_png("JoystickContainer_trans.png", 64, 64, ring(64, 31, 27, (255, 255, 255, 110)))
write_png("Joystick_norm.png", 32, 32, ring(32, 15, 0, (220, 220, 220, 200)))
