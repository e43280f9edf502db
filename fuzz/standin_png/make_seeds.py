#!/usr/bin/env python3
# Writes the PNG fuzzer's hand-made seeds into tests/standin_engine/corpus/png/ (run from the
# source tree): small images in the codings the reader turns into the host's layers (grey of 1 to
# 16 bits, palettes, transparency chunks, alpha, interlacing, Exif) and broken ones (a bad CRC, a
# cut stream, a missing end). The fuzzer puts the PNG signature before each input itself.
import os
import struct
import zlib

OUT = os.path.join("tests", "standin_engine", "corpus", "png")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def ihdr(w, h, depth, colour, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace))


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def row_bytes(w, depth, colour):
    return (w * CHANNELS[colour] * depth + 7) // 8


def sample_rows(w, h, depth, colour):
    """Rows of packed samples: a ramp that touches every value range."""
    rows = []
    top = (1 << depth) - 1
    for y in range(h):
        values = [((x * 7 + y * 13 + c * 5) * 37) % (top + 1) for x in range(w) for c in range(CHANNELS[colour])]
        if colour == 3:
            values = [v % 3 for v in values]  # palette indices within a three-colour palette
        if depth == 16:
            rows.append(b"".join(struct.pack(">H", v) for v in values))
        elif depth == 8:
            rows.append(bytes(values))
        else:
            bits = "".join(format(v, "0%db" % depth) for v in values)
            bits += "0" * (-len(bits) % 8)
            rows.append(bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)))
    return rows


def pixels(w, h, depth, colour):
    """Unpacked per-pixel sample tuples, for the interlaced passes."""
    top = (1 << depth) - 1
    out = {}
    for y in range(h):
        for x in range(w):
            vals = [((x * 7 + y * 13 + c * 5) * 37) % (top + 1) for c in range(CHANNELS[colour])]
            if colour == 3:
                vals = [v % 3 for v in vals]
            out[(x, y)] = vals
    return out


def pack(vals, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in vals)
    if depth == 8:
        return bytes(vals)
    bits = "".join(format(v, "0%db" % depth) for v in vals)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def image_data(w, h, depth, colour, interlace=0, filt=0):
    raw = b""
    if not interlace:
        for r in sample_rows(w, h, depth, colour):
            raw += bytes([filt]) + r
    else:
        px = pixels(w, h, depth, colour)
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, h, dy):
                vals = []
                for x in range(x0, w, dx):
                    vals += px[(x, y)]
                if vals:
                    raw += b"\0" + pack(vals, depth)
    return zlib.compress(raw, 9)


def png(w, h, depth, colour, interlace=0, before=b"", after=b"", split=1):
    data = image_data(w, h, depth, colour, interlace)
    idats = b""
    step = max(1, (len(data) + split - 1) // split)
    for i in range(0, len(data), step):
        idats += chunk(b"IDAT", data[i:i + step])
    return ihdr(w, h, depth, colour, interlace) + before + idats + after + chunk(b"IEND", b"")


PLTE3 = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
EXIF = chunk(b"eXIf", b"MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0")
ANCILLARY = (chunk(b"gAMA", struct.pack(">I", 45455)) + chunk(b"sRGB", b"\0") +
             chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)) + chunk(b"tEXt", b"Comment\0seed"))

seeds = {
    "seed-grey1": png(9, 3, 1, 0),
    "seed-grey2-interlaced": png(9, 9, 2, 0, 1),
    "seed-grey4-trns": png(5, 3, 4, 0, before=chunk(b"tRNS", struct.pack(">H", 3))),
    "seed-grey8-alpha": png(4, 3, 8, 4),
    "seed-grey8-alpha-interlaced": png(9, 9, 8, 4, 1),
    "seed-grey16-interlaced-trns": png(9, 5, 16, 0, 1, before=chunk(b"tRNS", struct.pack(">H", 37))),
    "seed-rgb8-trns": png(4, 3, 8, 2, before=chunk(b"tRNS", struct.pack(">HHH", 0, 0, 0))),
    "seed-rgb16-interlaced": png(9, 9, 16, 2, 1),
    "seed-rgb16-trns": png(3, 2, 16, 2, before=chunk(b"tRNS", struct.pack(">HHH", 37, 74, 111))),
    "seed-rgba8-interlaced": png(9, 9, 8, 6, 1),
    "seed-palette1": png(12, 2, 1, 3, before=PLTE3),
    "seed-palette2-short-trns": png(6, 3, 2, 3, before=PLTE3 + chunk(b"tRNS", b"\x80")),
    "seed-palette8": png(4, 4, 8, 3, before=PLTE3),
    "seed-palette8-interlaced-trns": png(9, 9, 8, 3, 1, before=PLTE3 + chunk(b"tRNS", b"\0\x80\xff")),
    "seed-exif": png(3, 2, 8, 2, before=EXIF),
    "seed-exif-after-data": png(3, 2, 8, 2, after=EXIF),
    "seed-ancillary-split-data": png(8, 6, 8, 2, before=ANCILLARY, split=4),
}
good = png(6, 4, 8, 2)
idat_at = good.index(b"IDAT") - 4
idat_len = struct.unpack(">I", good[idat_at:idat_at + 4])[0]
crc_at = idat_at + 8 + idat_len
seeds["seed-bad-crc-data"] = good[:crc_at] + bytes([good[crc_at] ^ 0xFF]) + good[crc_at + 1:]
text = chunk(b"tEXt", b"Comment\0broken")
seeds["seed-bad-crc-ancillary"] = png(3, 2, 8, 2, before=text[:-1] + bytes([text[-1] ^ 1]))
seeds["seed-cut-in-data"] = good[:idat_at + 8 + idat_len // 2]
seeds["seed-cut-after-header"] = good[:idat_at]
seeds["seed-no-end"] = good[:crc_at + 4]
seeds["seed-bad-palette-index"] = png(4, 2, 8, 3, before=chunk(b"PLTE", bytes([1, 2, 3])))

os.makedirs(OUT, exist_ok=True)
for name, data in sorted(seeds.items()):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    print(name, len(data))
