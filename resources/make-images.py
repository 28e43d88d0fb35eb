#!/usr/bin/env python3
"""Makes the application's small images (run from this folder; standard library only)."""
import colorsys
import math
import struct
import zlib

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)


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


def write_gif(name, width, height, pixel):
    """Writes a GIF with one transparent colour (index 0) for pixels whose alpha is below 128.

    The picture data is LZW-coded without compression: a clear code comes often enough that
    every code stays 9 bits wide.
    """
    colours = [(0, 0, 0)]
    indexes = []
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            if a < 128:
                indexes.append(0)
                continue
            if (r, g, b) not in colours:
                colours.append((r, g, b))
            indexes.append(colours.index((r, g, b)))
    assert len(colours) <= 256
    palette = b"".join(bytes(c) for c in colours) + b"\0" * 3 * (256 - len(colours))

    clear, end = 256, 257
    codes = []
    for i, index in enumerate(indexes):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(end)
    packed, bits, count = bytearray(), 0, 0
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        packed.append(bits & 0xFF)
    blocks = b"".join(bytes([len(packed[i:i + 255])]) + bytes(packed[i:i + 255]) for i in range(0, len(packed), 255))

    gif = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + palette
    gif += b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # graphic control: index 0 is transparent
    gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    gif += bytes([8]) + blocks + b"\x00\x3b"
    with open(name, "wb") as f:
        f.write(gif)


def cloud(x, y):
    """A drive under a cloud: a grey box with a light slot, a white cloud of three circles above."""
    circles = ((8, 8, 4), (13, 6, 5), (17, 9, 3.5))
    if any(math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r for cx, cy, r in circles) or (8 <= x < 18 and 8 <= y < 12):
        return (250, 250, 255, 255)
    if 3 <= x < 21 and 14 <= y < 21:
        slot = 16 <= y < 18 and 5 <= x < 12
        return (200, 220, 240, 255) if slot else (90, 100, 115, 255)
    return CLEAR


def folder(x, y):
    """A folder: a tab at the top left over a body, in yellow with a darker outline."""
    tab = 3 <= y < 6 and 2 <= x < 11
    body = 6 <= y < 21 and 2 <= x < 22
    if not (tab or body):
        return (0, 0, 0, 0)
    edge = y in (3, 20) or x in (2, 21) or (y == 6 and x >= 11) or (tab and x == 10)
    return (176, 128, 16, 255) if edge else (244, 196, 64, 255)


def disc(size, colour, ring):
    """A round spot of `size` pixels: filled with `colour`, or only its outer ring when `ring`."""
    def pixel(x, y):
        r = size / 2
        d = ((x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2) ** 0.5
        inside = d <= r - 1 and (not ring or d >= r - 4)
        return colour if inside else (0, 0, 0, 0)
    return pixel


def pointer(x, y):
    """An arrow pointer: a black outline around a white triangle pointing up and left."""
    if y >= 24 or x > y * 0.6:
        return (0, 0, 0, 0)
    edge = x == 0 or x >= int(y * 0.6) - 1 or y == 23
    return (0, 0, 0, 255) if edge else (255, 255, 255, 255)


def warning(x, y):
    """A warning sign: an amber triangle with a dark exclamation mark."""
    half = (y + 1) * 12 // 24
    if abs(x - 12) > half or y >= 23:
        return (0, 0, 0, 0)
    mark = 11 <= x <= 12 and (7 <= y <= 15 or 18 <= y <= 20)
    return (40, 30, 0, 255) if mark else (250, 180, 20, 255)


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


def cross(x, y):
    """A close button: a white cross on a dark grey disc."""
    d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
    if d > 7.5:
        return CLEAR
    on_cross = abs(x - y) <= 1 or abs(x + y - 15) <= 1
    return WHITE if on_cross and 3 <= x <= 12 else (80, 80, 80, 255)


def eye(x, y):
    """An eye: a white almond with a dark pupil."""
    u, v = (x + 0.5 - 9) / 8, (y + 0.5 - 9) / 4.5
    if u * u + v * v > 1:
        return CLEAR
    return (30, 30, 30, 255) if math.hypot(x + 0.5 - 9, y + 0.5 - 9) <= 3 else WHITE


def plus(x, y):
    """A white plus sign for the add-tab button."""
    return WHITE if (13 <= x <= 16 and 6 <= y <= 23) or (13 <= y <= 16 and 6 <= x <= 23) else CLEAR


def write_blank_gif(name):
    """A one-pixel transparent GIF."""
    gif = b"GIF89a" + struct.pack("<HH", 1, 1) + b"\x80\x00\x00" + b"\x00\x00\x00\xff\xff\xff"
    gif += b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # graphic control: colour 0 is transparent
    gif += b"\x2c" + struct.pack("<HHHH", 0, 0, 1, 1) + b"\x00"
    gif += b"\x02\x02\x44\x01\x00" + b"\x3b"
    with open(name, "wb") as f:
        f.write(gif)


DARK = (60, 60, 60, 255)


def red_cross(x, y):
    """A red diagonal cross: the cancel button of a download."""
    on = abs(x - y) <= 1 or abs(x + y - 23) <= 1
    return (200, 40, 40, 255) if on and 4 <= x <= 19 and 4 <= y <= 19 else CLEAR


def play(x, y):
    """A dark triangle pointing right: the resume button of a download."""
    return DARK if 6 <= x <= 18 and abs(y - 11.5) <= (18 - x) * 0.5 else CLEAR


def pause(x, y):
    """Two dark bars: the pause button of a download."""
    return DARK if 5 <= y <= 18 and (6 <= x <= 9 or 14 <= x <= 17) else CLEAR


def progress(x, y):
    """A green bar with a lighter top half: the upload page's progress fill."""
    return (60, 170, 60, 255) if y >= 4 else (120, 210, 120, 255)


def document(x, y):
    """A page with a folded corner and three lines of text: the history folder of the bookmarks."""
    if not (4 <= x < 20 and 2 <= y < 22) or (x >= 15 and y < 2 + (x - 14)):
        return (0, 0, 0, 0)
    edge = x in (4, 19) or y in (2, 21) or (x >= 14 and y == 2 + (x - 14))
    text = y in (9, 13, 17) and 7 <= x < 17
    return (90, 90, 90, 255) if edge or text else (255, 255, 255, 255)


def copies(x, y):
    """Two overlapping pages: the open-tabs folder of the bookmarks."""
    def page(left, top):
        inside = left <= x < left + 13 and top <= y < top + 15
        edge = x in (left, left + 12) or y in (top, top + 14)
        return inside, edge
    front, front_edge = page(9, 7)
    back, back_edge = page(3, 2)
    if front:
        return (60, 90, 160, 255) if front_edge else (235, 240, 255, 255)
    if back:
        return (60, 90, 160, 255) if back_edge else (200, 210, 235, 255)
    return (0, 0, 0, 0)


def colour_map(x, y):
    """The colour picker's map: hue grows from left to right over 298 points, saturation falls from
    1 at the top to 0 at the bottom over 257 points, at full brightness."""
    r, g, b = colorsys.hsv_to_rgb(x / 298, 1 - y / 257, 1)
    return (round(r * 255), round(g * 255), round(b * 255), 255)


def crosshair(x, y):
    """The colour map's crosshair: a white ring inside a black one, 20 x 20."""
    d = math.hypot(x + 0.5 - 10, y + 0.5 - 10)
    if 7 <= d <= 9:
        return (0, 0, 0, 255)
    if 5 <= d < 7:
        return WHITE
    return CLEAR


def bar_marker(x, y):
    """The brightness bar's marker: a white upright bar outlined in black, 10 x 44."""
    if x in (0, 9) or y in (0, 43):
        return (0, 0, 0, 255)
    return WHITE if 1 <= x <= 8 else CLEAR


def action_button(top, bottom):
    """A settings row's button background, 30 x 36: a rounded grey gradient whose left and right
    12 points are the caps and whose middle stretches."""

    def pixel(x, y):
        r = 6
        cx = min(max(x + 0.5, r), 30 - r)
        cy = min(max(y + 0.5, r), 36 - r)
        if math.hypot(x + 0.5 - cx, y + 0.5 - cy) > r:
            return CLEAR
        t = y / 35
        shade = round(top + (bottom - top) * t)
        edge = math.hypot(x + 0.5 - cx, y + 0.5 - cy) > r - 1 or x in (0, 29) or y in (0, 35)
        return (90, 90, 90, 255) if edge else (shade, shade, shade, 255)

    return pixel


def font_button(bigger):
    """The font-size buttons, 24 x 24: a white letter A with a plus (bigger) or a minus."""

    def pixel(x, y):
        # The A: two strokes from (10, 4) down to (3, 21) and (17, 21), and a bar at y = 15.
        left = abs(x - (10 - (y - 4) * 7 / 17)) <= 1.2
        right = abs(x - (10 + (y - 4) * 7 / 17)) <= 1.2
        letter = 4 <= y <= 21 and (left or right or (y in (14, 15) and 6 <= x <= 14))
        sign = (y in (5, 6) and 17 <= x <= 23) or (bigger and x in (19, 20) and 2 <= y <= 9)
        return WHITE if letter or sign else CLEAR

    return pixel


def music_note(x, y):
    """A dark eighth note on clear: a round head at the lower left, a stem and a flag."""
    head = (x - 30) ** 2 / 1.4 + (y - 78) ** 2 <= 140
    stem = 40 <= x <= 45 and 20 <= y <= 78
    flag = 45 <= x <= 45 + (y - 20) * 0.8 <= 70 and 20 <= y <= 50 and x <= 70 - (y - 20) * 0.3
    return DARK if head or stem or flag else CLEAR


def drag_hand(x, y):
    """An open white hand on clear: a rounded palm, four fingers above it and a thumb at the left."""
    palm = 10 <= x <= 30 and 18 <= y <= 34 and (x - 20) ** 2 / 110 + (y - 26) ** 2 / 90 <= 1.2
    fingers = any(abs(x - cx) <= 2 and top <= y <= 22 for cx, top in ((13, 8), (18, 5), (23, 6), (28, 10)))
    thumb = abs((y - 24) - (x - 6) * 0.9) <= 2.2 and 4 <= x <= 12
    return (255, 255, 255, 230) if palm or fingers or thumb else CLEAR


def pointing_hand(x, y):
    """A white hand on clear with its index finger raised: the drag hand's palm and thumb, the
    other fingers folded down to stubs."""
    palm = 10 <= x <= 30 and 18 <= y <= 34 and (x - 20) ** 2 / 110 + (y - 26) ** 2 / 90 <= 1.2
    index = abs(x - 18) <= 2 and 4 <= y <= 22
    folded = any(abs(x - cx) <= 2 and 15 <= y <= 22 for cx in (23, 28))
    thumb = abs((y - 24) - (x - 6) * 0.9) <= 2.2 and 4 <= x <= 12
    return (255, 255, 255, 230) if palm or index or folded or thumb else CLEAR


write_png("folder_24.png", 24, 24, folder)
write_png("document_24.png", 24, 24, document)
write_png("copy_24.png", 24, 24, copies)
write_gif("folder.gif", 24, 24, folder)
write_png("drive_cloud.png", 24, 24, cloud)
write_png("circle.png", 40, 40, disc(40, (60, 140, 255, 200), ring=True))
write_png("finger.png", 40, 40, pointing_hand)
write_png("pointer.png", 16, 24, pointer)
write_png("drag_hand.png", 40, 40, drag_hand)
write_png("warning_icon.png", 24, 24, warning)
for name in ("left", "up", "down", "right"):
    write_png(name + ".png", 24, 24, arrow(name))
write_png("JoystickContainer_trans.png", 64, 64, ring(64, 31, 27, (255, 255, 255, 110)))
write_png("Joystick_norm.png", 32, 32, ring(32, 15, 0, (220, 220, 220, 200)))
write_png("delete_16.png", 16, 16, cross)
write_png("eye.png", 18, 18, eye)
write_png("icon_addsmall.png", 30, 30, plus)
write_blank_gif("spacer.gif")
write_blank_gif("whitespace.gif")
write_png("delete_24.png", 24, 24, red_cross)
write_png("video_play_24.png", 24, 24, play)
write_png("video_pause_24.png", 24, 24, pause)
write_png("progress.png", 4, 8, progress)
write_png("colormap.png", 298, 257, colour_map)
write_png("colorPickerCrossHair.png", 20, 20, crosshair)
write_png("colorPickerBrightnessBar.png", 10, 44, bar_marker)
write_png("action-normal-bw.png", 30, 36, action_button(150, 105))
write_png("action-pressed-bw.png", 30, 36, action_button(100, 70))
write_png("font_up_24.png", 24, 24, font_button(True))
write_png("font_down_24.png", 24, 24, font_button(False))


write_png("music_note.png", 100, 100, music_note)
