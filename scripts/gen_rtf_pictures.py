#!/usr/bin/env python3
"""Writes the small pictures the report engine's tests embed: a 16 x 8 picture of one colour as
BMP, JPEG (through cjpeg from libjpeg-turbo-progs), PNG and GIF (written here, the GIF with one
transparent pixel). Run from the repository root; the results are committed."""
import os
import struct
import subprocess
import zlib

OUT = "rtfreport/testdata/pictures"
W, H = 16, 8
RED = (220, 20, 20)


def png(path):
    raw = b"".join(b"\x00" + bytes(RED) * W for _ in range(H))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def gif(path):
    # 256-entry palette; LZW codes stay 9 bits wide because a clear code comes every 250 codes.
    palette = bytes(RED) + bytes((255, 255, 255)) + bytes(3 * 254)
    pixels = [0] * (W * H)
    pixels[0] = 1  # the transparent pixel
    codes = []
    for i, p in enumerate(pixels):
        if i % 250 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 9
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    data = b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF7, 0, 0) + palette
    data += b"\x21\xF9\x04\x01\x00\x00\x01\x00"  # graphic control: colour 1 is transparent
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0) + b"\x08" + blocks + b"\x00\x3B"
    open(path, "wb").write(data)


def jpeg(path):
    ppm = b"P6\n%d %d\n255\n" % (W, H) + bytes(RED) * (W * H)
    open(path, "wb").write(subprocess.run(["cjpeg", "-quality", "90"], input=ppm, capture_output=True,
                                          check=True).stdout)


def bmp(path):
    row = bytes(reversed(RED)) * W  # 16 pixels of 3 bytes: rows need no padding
    pixels = row * H
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    open(path, "wb").write(header + info + pixels)


os.makedirs(OUT, exist_ok=True)
bmp(os.path.join(OUT, "red.bmp"))
png(os.path.join(OUT, "red.png"))
gif(os.path.join(OUT, "red.gif"))
jpeg(os.path.join(OUT, "red.jpg"))
