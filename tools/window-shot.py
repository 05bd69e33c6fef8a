#!/usr/bin/env python3
# Looks at a window in the screen image a virtual X server (Xvfb -fbdir) keeps
# as an XWD file, for the window tests under wine:
#
#   window-shot.py layout SCREEN X Y REFERENCE   finds each control of the
#       reference (name x y width height, client coordinates; "-" for a side
#       not checked; a line "client WIDTH HEIGHT" bounds the search) in the window whose client area starts at X,Y on the
#       screen; fails when one is off by more than 3 pixels
#   window-shot.py colour SCREEN X Y W H   prints how many pixels of that
#       area are coloured (not grey): pictures, where the controls are grey
#   window-shot.py png SCREEN X Y W H OUT   saves the area as a PNG picture
#   window-shot.py box SCREEN X Y W H   prints "x y width height" (from X,Y)
#       of the coloured pixels of that area, or "none"
#   window-shot.py count SCREEN X Y W H R G B   prints how many pixels of that
#       area have the colour R,G,B (each within 8)
#   window-shot.py picture OUT W H   writes a W x H PNG picture of noise, one
#       that is slow to encode
import struct
import sys
import zlib

TOLERANCE = 3
MARGIN = 6  # how far beyond its place a control's edge is looked for


def read_screen(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    colour_count = fields[19]
    if bits_per_pixel != 32:
        sys.exit(f"window-shot: {path}: {bits_per_pixel} bits per pixel; start Xvfb with depth 24")
    start = header_size + 12 * colour_count
    endian = "<" if byte_order == 0 else ">"

    def pixel(x, y):
        if not (0 <= x < width and 0 <= y < height):
            return None
        (value,) = struct.unpack_from(endian + "I", data, start + y * bytes_per_line + 4 * x)
        return ((value >> 16) & 255, (value >> 8) & 255, value & 255)

    return pixel


def find_box(pixel, background, left, top, right, bottom):
    """The bounding box of everything not background in [left, right) x [top, bottom)."""
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            p = pixel(x, y)
            if p is not None and p != background:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def layout(screen, ox, oy, reference):
    pixel = read_screen(screen)
    controls = []
    client = (10000, 10000)
    for line in open(reference):
        line = line.split("#")[0].split()
        if line and line[0] == "client":
            client = (int(line[1]), int(line[2]))
        elif line:
            controls.append((line[0], [None if v == "-" else int(v) for v in line[1:5]]))
    # The frame's own face colour, where no control is: right of the buttons,
    # above the log.
    background = pixel(ox + 570, oy + 200)
    failures = 0
    for name, (x, y, w, h) in controls:
        # Where the reference leaves a side open, the search goes to its
        # ordinary width: a check box's ink ends with its text.
        search_w = w if w is not None else 100
        box = find_box(pixel, background, ox + max(x - MARGIN, 0), oy + max(y - MARGIN, 0),
                       ox + min(x + search_w + MARGIN, client[0]), oy + min(y + h + MARGIN, client[1]))
        if box is None:
            print(f"{name}: nothing drawn near {x},{y}")
            failures += 1
            continue
        found = (box[0] - ox, box[1] - oy, box[2] - box[0], box[3] - box[1])
        expected = (x, y, w, h)
        off = [abs(f - e) > TOLERANCE for f, e in zip(found, expected) if e is not None]
        print(f"{name}: expected {expected}, found {found}{'  <- off' if any(off) else ''}")
        failures += any(off)
    return failures


def coloured(screen, x, y, w, h):
    pixel = read_screen(screen)
    count = 0
    for py in range(y, y + h):
        for px in range(x, x + w):
            p = pixel(px, py)
            if p is not None and max(p) - min(p) > 40:
                count += 1
    return count


def is_coloured(p):
    return p is not None and max(p) - min(p) > 40


def box(screen, x, y, w, h):
    pixel = read_screen(screen)
    found = [(px, py) for py in range(y, y + h) for px in range(x, x + w) if is_coloured(pixel(px, py))]
    if not found:
        return "none"
    xs = [p[0] for p in found]
    ys = [p[1] for p in found]
    return f"{min(xs) - x} {min(ys) - y} {max(xs) - min(xs) + 1} {max(ys) - min(ys) + 1}"


def count(screen, x, y, w, h, colour):
    pixel = read_screen(screen)
    total = 0
    for py in range(y, y + h):
        for px in range(x, x + w):
            p = pixel(px, py)
            if p is not None and all(abs(a - b) <= 8 for a, b in zip(p, colour)):
                total += 1
    return total


def picture(out, w, h):
    import random
    random.seed(7)
    rows = b"".join(b"\0" + random.randbytes(3 * w) for _ in range(h))
    write_png(out, w, h, rows)


def write_png(out, w, h, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    open(out, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                          + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def png(screen, x, y, w, h, out):
    pixel = read_screen(screen)
    rows = bytearray()
    for py in range(y, y + h):
        rows.append(0)
        for px in range(x, x + w):
            rows += bytes(pixel(px, py) or (0, 0, 0))
    write_png(out, w, h, bytes(rows))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "layout":
        sys.exit(1 if layout(args[0], int(args[1]), int(args[2]), args[3]) else 0)
    elif command == "colour":
        print(coloured(args[0], *map(int, args[1:5])))
    elif command == "png":
        png(args[0], *map(int, args[1:5]), args[5])
    elif command == "box":
        print(box(args[0], *map(int, args[1:5])))
    elif command == "count":
        print(count(args[0], *map(int, args[1:5]), tuple(map(int, args[5:8]))))
    elif command == "picture":
        picture(args[0], int(args[1]), int(args[2]))
    else:
        sys.exit(f"window-shot: unknown command {command}")
