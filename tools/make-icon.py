#!/usr/bin/env python3
# Writes app/windows/korvel.ico from the window's own icon, app/korvel_icon.xpm:
# one 32 x 32 image, 32-bit with alpha (a BMP without file header, twice the
# height for the AND mask, as ICO files store it). Run after changing the XPM.
import re
import struct
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
rows = re.findall(r'"([^"]*)"', (root / "app/korvel_icon.xpm").read_text())
width, height, colours, chars = map(int, rows[0].split())
palette = {}
for line in rows[1:1 + colours]:
    key, value = line[:chars], line[chars:].split()[-1]
    palette[key] = None if value == "None" else tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
pixels = rows[1 + colours:1 + colours + height]

xor = bytearray()
for y in reversed(range(height)):  # BMP rows go bottom up
    for x in range(width):
        colour = palette[pixels[y][x * chars:(x + 1) * chars]]
        xor += bytes((0, 0, 0, 0)) if colour is None else bytes((colour[2], colour[1], colour[0], 255))
mask_stride = ((width + 31) // 32) * 4
mask = bytearray()
for y in reversed(range(height)):
    row = bytearray(mask_stride)
    for x in range(width):
        if palette[pixels[y][x * chars:(x + 1) * chars]] is None:
            row[x // 8] |= 0x80 >> (x % 8)
    mask += row
image = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), 22) + image
(root / "app/windows/korvel.ico").write_bytes(icon)
