#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/).

The pictures are made here byte by byte (no imaging library), so the seeds are
small and the script runs anywhere:  tools/fuzz/make_corpus.py tests/fuzz/corpus
The one arithmetic-coded picture is written out as libjpeg's encoder made it, the JBIG and
zstd strips as libtiff wrote them.
"""
import lzma
import os
import struct
import sys
import zlib


def png(width, height, colour_type, pixel):
    channels = {0: 1, 2: 3, 6: 4}[colour_type]
    rows = b"".join(b"\0" + bytes(pixel[:channels]) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def png_noise(width, height, seed):
    """An RGBA PNG of noise with a text chunk: a larger seed that deflate cannot shrink."""
    state = seed
    rows = b""
    for _ in range(height):
        row = bytearray(b"\0")
        for _ in range(width * 4):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            row.append(state >> 23)
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"tEXt", b"Comment\0seed")
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def png_huge_text():
    """2700 bytes: a header chunk, then a text chunk claiming 0x7ffffff0 bytes."""
    start = png(32, 32, 2, (0, 0, 0))[:33]
    out = start + struct.pack(">I", 0x7FFFFFF0) + b"tEXtComment\0"
    return out + bytes(2700 - len(out))


def png_claiming_chunk(kind, length=1 << 30):
    """57 bytes: a header chunk, then a chunk of that type claiming a gigabyte."""
    start = png(1, 1, 0, (0,))[:33]
    out = start + struct.pack(">I", length) + kind
    return out + bytes(57 - len(out))


def gif(width, height):
    """Palette index (x + y) % 4 at every pixel, coded as plain 3-bit literals with a
    clear code before the table would widen the codes."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0)
    out += bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
    codes = [4]
    for y in range(height):
        for x in range(width):
            if len(codes) % 3 == 0:
                codes.append(4)
            codes.append((x + y) % 4)
    codes.append(5)
    bits = "".join(format(c, "03b")[::-1] for c in codes)
    bits += "0" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8][::-1], 2) for i in range(0, len(bits), 8))
    for at in range(0, len(data), 255):
        out += bytes([len(data[at:at + 255])]) + data[at:at + 255]
    return out + b"\0;"


def gif_claiming(width, height):
    """35 bytes: one block of data for a picture of these sides."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0, 0, 0)
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0x80) + bytes(3) + b"\xff\xff\xff"
    return out + b"\x02\x02\x44\x01\x00;"


def zra(width, height, alpha):
    stride = width * 4 if alpha else (width * 3 + 3) & ~3
    pixels = bytes((i * 37 + i // 7) & 0xFF for i in range(stride * height))
    return b"ZRA" + struct.pack("<iii", width, height, 1 if alpha else 0) + pixels


def bmp(width, height):
    """24-bit, bottom-up: no format of the list reads it."""
    stride = (width * 3 + 3) & ~3
    pixels = bytes((i * 11) & 0xFF for i in range(stride * height))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)) + header + pixels


def jpeg_claiming(width, height, size):
    """A small JPEG's header and tables with the frame header's sides changed, its data
    padded with zeros to the given length."""
    out = bytearray(jpeg(8, 8))
    at = out.index(b"\xff\xc0")
    out[at + 5:at + 9] = struct.pack(">HH", height, width)
    out = bytes(out[:-2])
    return out + bytes(size - len(out) - 2) + b"\xff\xd9"


def jpeg_claiming_more(width, height, more_columns, more_rows):
    """A whole JPEG whose frame header claims more columns and rows than its scan holds."""
    out = bytearray(jpeg(width, height))
    at = out.index(b"\xff\xc0")
    out[at + 5:at + 9] = struct.pack(">HH", height + more_rows, width + more_columns)
    return bytes(out)


# 64 x 32 grey, arithmetic-coded (SOF9), no JFIF header: libjpeg's encoder with arith_code
# set and quality 50, the samples (x * 7 + y * 13) ^ (x * y).
ARITHMETIC_GREY_64X32 = bytes.fromhex(
    "ffd8ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183123251d283a333d3c3933383740"
    "485c4e404457453738506d51575f626768673e4d71797064785c656763ffc9000b080020004001011100"
    "ffcc000600101005ffda0008010100003f00ff0032d04720cf5246a5935143223fc6554d337100b43a80"
    "df97d1845bfa982eef4801d36a6dc76f427c0f1a0c3d7a18a722baf6e1d3eb44cda1255069353728a948"
    "2a1f7c30e4316b4361bd97f2b30eeb029097911d98b3bb9f65a7d3cf403130066dc96e4f7a1cbfddab3f"
    "093f37fc242399245091b1a1d2e7f781c0f61357aa9eec51152abbebe9e9ed76e564ddd6df2e40ebeb38"
    "0be70dba6b0370bc89352877f0a0e478fccd55eca15b9eb1d276ca2bed5742be1ed10a0676703acff480"
    "2b5d37a03f06c41c88561f0095c497a1acac5e23661e9de92ce7bfbef7b499f66137c35709d237efb124"
    "40661d6b52f79349e5346ee3aa1972f09d1242479e94ca9336560ec655ede3d8358f1688b863886d0428"
    "4d5bc480495fe8b15e0c73bd3a9ea23c323d3e52c33065869340028e5df2933b7686d23ffeab6b085a3b"
    "93c60bcc6e72f77475e050325c47ea26772360b046b62e0aa6566ac6cde6450e8efa452a3b94b34f593f"
    "9068eaa81a4e21db9b954c36c2971416ae0daf6a7b053932265e86c1f784a5062488952b2e520d0be72d"
    "5765693d5a7e9826226ef61090d1b6f04c3821d084256f147316ed004e075c9796dd2012463ae277d07f"
    "4b41552836c8babd6ab3bef502da32a0a5933630a3c7f027c80aff00a2188260f5b356023d99bf9509af"
    "9aec352203375adec229c6737cc69f982223dcd87f82297b769c2866ce4e112d59b5e745277e6b254cc8"
    "c5a1e2efad011be6af8df6fb94182c8fff0063c731865eff00798cf5081952ee0c3e07fe6009b1510d2a"
    "ba4a94abbd80d86ff38e23b5eb80ae664ef353b84ce067c487843c944d7ca4875e40166fba02b5510d45"
    "c5ee47662544aa522e2afa86eff8ec7638ec969bc1947cf16b7419ddd9fa588eaf18a24f91e50bc34330"
    "5c9aca7d796784f589088887098c84d679708adb69c6bc8bbc2ceb896c73ad6eb30a8ef3f9bc8ca6231a"
    "118a3be4bab77b988ca7023ce4ffd9")


def arithmetic_claiming(width, height):
    """The arithmetic-coded picture with its frame header claiming these sides: its data
    ends before a frame of more blocks does."""
    out = bytearray(ARITHMETIC_GREY_64X32)
    at = out.index(b"\xff\xc9")
    out[at + 5:at + 9] = struct.pack(">HH", height, width)
    return bytes(out)


def arithmetic_cut_in_last_row():
    """The arithmetic-coded picture (8 x 4 blocks) cut half way through its last block row."""
    at = ARITHMETIC_GREY_64X32.index(b"\xff\xda")
    data = at + 2 + struct.unpack(">H", ARITHMETIC_GREY_64X32[at + 2:at + 4])[0]
    return ARITHMETIC_GREY_64X32[:data + (len(ARITHMETIC_GREY_64X32) - 2 - data) * 28 // 32]


def jpeg_with_segments(count):
    """An 8 x 8 grey JPEG with that many small COM and APP5 segments before its frame."""
    segments = b"".join((b"\xff\xfe" if k % 2 else b"\xff\xe5") + struct.pack(">H", 4) + struct.pack(">H", k & 0xFFFF)
                        for k in range(count))
    return jpeg(8, 8)[:2] + segments + jpeg(8, 8)[2:]


def jpeg_with_comments_then(count, *segments):
    """An 8 x 8 grey JPEG whose header holds that many one-byte comments, then the given
    segments (whole, marker and length included)."""
    comments = b"".join(b"\xff\xfe\x00\x03" + bytes([k & 0x7F]) for k in range(count))
    return jpeg(8, 8)[:2] + comments + b"".join(segments) + jpeg(8, 8)[2:]


ICC_PROFILE = b"ICC_PROFILE\0\1\1profile"
ICC_SEGMENT = b"\xff\xe2" + struct.pack(">H", 2 + len(ICC_PROFILE)) + ICC_PROFILE


def exif_segment(orientation):
    # Big-endian TIFF data with one directory entry: Orientation (SHORT).
    tiff = b"MM\0*" + struct.pack(">I", 8) + struct.pack(">H", 1)
    tiff += struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(">I", 0)
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def jpeg(width, height, orientation=None):
    """A grey baseline JPEG: every block is DC 0 with no AC terms, coded with
    one-symbol Huffman tables (both codes are the single bit 0)."""
    out = b"\xff\xd8"
    if orientation is not None:
        out += exif_segment(orientation)
    out += b"\xff\xdb" + struct.pack(">HB", 67, 0) + bytes([1] * 64)
    out += b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) + bytes([1, 0x11, 0])
    one_code = bytes([1] + [0] * 15) + b"\0"
    out += b"\xff\xc4" + struct.pack(">HB", 2 + 1 + 17, 0x00) + one_code
    out += b"\xff\xc4" + struct.pack(">HB", 2 + 1 + 17, 0x10) + one_code
    out += b"\xff\xda" + struct.pack(">HB", 8, 1) + bytes([1, 0x00, 0, 63, 0])
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    out += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return out + b"\xff\xd9"


def jpeg_adobe(transform, components, width=16, height=16):
    """A flat JPEG of that many components with an Adobe segment of that transform and no
    JFIF header: every block DC 0 with no AC terms, coded as jpeg() codes them."""
    out = b"\xff\xd8\xff\xee" + struct.pack(">H", 14) + b"Adobe" + struct.pack(">HHHB", 100, 0, 0, transform)
    out += b"\xff\xdb" + struct.pack(">HB", 67, 0) + bytes([1] * 64)
    out += b"\xff\xc0" + struct.pack(">HBHHB", 8 + 3 * components, 8, height, width, components)
    out += b"".join(bytes([c + 1, 0x11, 0]) for c in range(components))
    one_code = bytes([1] + [0] * 15) + b"\0"
    out += b"\xff\xc4" + struct.pack(">HB", 2 + 1 + 17, 0x00) + one_code
    out += b"\xff\xc4" + struct.pack(">HB", 2 + 1 + 17, 0x10) + one_code
    out += b"\xff\xda" + struct.pack(">HB", 6 + 2 * components, components)
    out += b"".join(bytes([c + 1, 0x00]) for c in range(components)) + bytes([0, 63, 0])
    blocks = ((width + 7) // 8) * ((height + 7) // 8) * components
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    out += bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return out + b"\xff\xd9"


def tiff(width, height, samples, resolution=None, extra_alpha=False, unknown_tag=False):
    """A little-endian, uncompressed, one-strip TIFF (grey, RGB or RGBA); with a tag of no
    known meaning where asked, which libtiff warns of."""
    pixels = bytes((x * 40 + y * 70 + s * 30) & 0xFF for y in range(height) for x in range(width) for s in range(samples))
    entries = []
    data = b""
    base = 8

    def add(tag, kind, count, value):
        entries.append((tag, kind, count, value))

    count = 9 + (2 if resolution else 0) + (1 if extra_alpha else 0) + (1 if unknown_tag else 0)
    ifd_size = 2 + 12 * count + 4
    bits_offset = base + ifd_size
    data += struct.pack("<" + "H" * samples, *([8] * samples))
    res_offset = base + ifd_size + len(data)
    if resolution:
        data += struct.pack("<IIII", resolution, 1, resolution, 1)
    strip_offset = base + ifd_size + len(data)

    add(256, 3, 1, width)
    add(257, 3, 1, height)
    add(258, 3, samples, 8 if samples == 1 else bits_offset)
    add(259, 3, 1, 1)
    add(262, 3, 1, 1 if samples == 1 else 2)
    add(273, 4, 1, strip_offset)
    add(277, 3, 1, samples)
    add(278, 3, 1, height)
    add(279, 4, 1, len(pixels))
    if resolution:
        add(282, 5, 1, res_offset)
        add(283, 5, 1, res_offset + 8)
    if extra_alpha:
        add(338, 3, 1, 2)
    if unknown_tag:
        add(65000, 3, 1, 7)
    return b"II*\0" + struct.pack("<I", base) + tiff_directory(entries) + data + pixels


def tiff_directory(entries):
    """One TIFF directory of (tag, type, count, value) entries, sorted, a single SHORT
    in place and anything else as a LONG value or offset."""
    ifd = struct.pack("<H", len(entries))
    for tag, kind, n, value in sorted(entries):
        if kind == 3 and n == 1:
            ifd += struct.pack("<HHIHH", tag, kind, n, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, n, value)
    return ifd + struct.pack("<I", 0)


def tiff_samples(width, height, samples, bits, sample_format, planar=1, photometric=None):
    """A little-endian, uncompressed TIFF of any sample form (1 unsigned, 2 signed,
    3 floating point), values rising along the rows, in one strip; planar 2 stores each
    sample in a strip of its own."""
    packing = {(3, 16): "e", (3, 32): "f", (3, 64): "d", (1, 32): "I", (2, 8): "b", (2, 16): "h", (2, 32): "i", (1, 16): "H"}
    values = [((x + y * width) % 17) / 16.0 for y in range(height) for x in range(width)]
    if sample_format != 3:
        values = [int(v * ((1 << (bits - 1)) - 1)) for v in values]
    if (sample_format, bits) in packing:
        plane = b"".join(struct.pack("<" + packing[(sample_format, bits)], v) for v in values)
        size = bits // 8
        if planar == 2:
            pixels = plane * samples
        else:
            pixels = b"".join(plane[i * size:(i + 1) * size] * samples for i in range(len(values)))
    else:
        pixels = bytes((width * height * samples * bits + 7) // 8)
    if photometric is None:
        photometric = 1 if samples < 3 else 2
    strips = samples if planar == 2 else 1

    base = 8
    ifd_size = 2 + 12 * 11 + 4
    bits_at = base + ifd_size
    format_at = bits_at + 2 * samples
    offsets_at = format_at + 2 * samples
    counts_at = offsets_at + 4 * strips
    pixels_at = counts_at + 4 * strips
    strip_bytes = len(pixels) // strips
    extra = struct.pack("<" + "H" * samples, *([bits] * samples)) + struct.pack("<" + "H" * samples, *([sample_format] * samples))
    extra += struct.pack("<" + "I" * strips, *[pixels_at + i * strip_bytes for i in range(strips)])
    extra += struct.pack("<" + "I" * strips, *([strip_bytes] * strips))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, samples, bits if samples == 1 else bits_at),
               (259, 3, 1, 1), (262, 3, 1, photometric), (273, 4, strips, pixels_at if strips == 1 else offsets_at),
               (277, 3, 1, samples), (278, 3, 1, height), (279, 4, strips, strip_bytes if strips == 1 else counts_at),
               (284, 3, 1, planar), (339, 3, samples, sample_format if samples == 1 else format_at)]
    return b"II*\0" + struct.pack("<I", base) + tiff_directory(entries) + extra + pixels


def tiff_claiming(width, height, bits, tile=0, compression=1, payload=bytes(16), sample_format=3):
    """A grey TIFF of a few bytes (floating point unless said) claiming these sides: one
    strip of every row, or tiles of that side, whose first block holds only the payload
    (the others have no bytes at all)."""
    data_at = 8 + 2 + 12 * 11 + 4
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, compression),
               (262, 3, 1, 1), (277, 3, 1, 1), (339, 3, 1, sample_format)]
    if tile:
        entries += [(322, 4, 1, tile), (323, 4, 1, tile), (324, 4, 1, data_at), (325, 4, 1, len(payload))]
    else:
        entries += [(273, 4, 1, data_at), (278, 4, 1, height), (279, 4, 1, len(payload)), (284, 3, 1, 1)]
    return b"II*\0" + struct.pack("<I", 8) + tiff_directory(entries) + payload


def tiff_logluv():
    """1 x 1 SGILog LogLuv (the red primary), whose tags say signed 16-bit samples: the
    strip holds the pixel's four 32-bit LogLuv bytes, each byte plane a literal run of one."""
    pixel = bytes([0x01, 0x3D, 0x01, 0xC4, 0x01, 0xB8, 0x01, 0xD6])
    base = 8 + len(pixel)
    bits_at = base + 2 + 12 * 10 + 4
    format_at = bits_at + 6
    entries = [(256, 3, 1, 1), (257, 3, 1, 1), (258, 3, 3, bits_at), (259, 3, 1, 34676), (262, 3, 1, 32845),
               (273, 4, 1, 8), (277, 3, 1, 3), (278, 3, 1, 1), (279, 4, 1, len(pixel)), (339, 3, 3, format_at)]
    return (b"II*\0" + struct.pack("<I", base) + pixel + tiff_directory(entries)
            + struct.pack("<HHH", 16, 16, 16) + struct.pack("<HHH", 2, 2, 2))


def tiff_strip(width, height, payload, compression, bits=8, samples=1, photometric=1, sample_format=1):
    """A little-endian TIFF of one strip holding the payload as its scheme coded it."""
    base = 8
    ifd_size = 2 + 12 * 11 + 4
    arrays_at = base + ifd_size
    arrays = b""
    if samples > 1:
        arrays = struct.pack("<" + "H" * samples, *([bits] * samples)) + struct.pack("<" + "H" * samples, *([sample_format] * samples))
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, samples, bits if samples == 1 else arrays_at),
               (259, 3, 1, compression), (262, 3, 1, photometric), (273, 4, 1, arrays_at + len(arrays)),
               (277, 3, 1, samples), (278, 4, 1, height), (279, 4, 1, len(payload)), (284, 3, 1, 1),
               (339, 3, samples, sample_format if samples == 1 else arrays_at + 2 * samples)]
    return b"II*\0" + struct.pack("<I", base) + tiff_directory(entries) + arrays + payload


def tiff_strips(width, height, rows_per_strip, strips, compression=1, bits=8, samples=1, photometric=1,
                planar=1, offsets_listed=None):
    """A little-endian TIFF of the given stored strips after its directory. offsets_listed
    lists only that many of their offsets (libtiff gives the others offset 0)."""
    count = len(strips)
    listed = count if offsets_listed is None else offsets_listed
    arrays_at = 8 + 2 + 12 * 11 + 4
    bits_at = arrays_at
    offsets_at = bits_at + (2 * samples if samples > 1 else 0)
    counts_at = offsets_at + 4 * count
    data_at = counts_at + 4 * count
    offsets, at = [], data_at
    for strip in strips:
        offsets.append(at)
        at += len(strip)
    arrays = (struct.pack("<" + "H" * samples, *([bits] * samples)) if samples > 1 else b"")
    arrays += struct.pack("<" + "I" * count, *offsets) + struct.pack("<" + "I" * count, *[len(s) for s in strips])
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, samples, bits if samples == 1 else bits_at),
               (259, 3, 1, compression), (262, 3, 1, photometric),
               (273, 4, listed, offsets[0] if listed == 1 else (0 if listed == 0 else offsets_at)),
               (277, 3, 1, samples), (278, 4, 1, rows_per_strip),
               (279, 4, count, len(strips[0]) if count == 1 else counts_at), (284, 3, 1, planar), (339, 3, 1, 1)]
    return b"II*\0" + struct.pack("<I", 8) + tiff_directory(entries) + arrays + b"".join(strips)


def tiff_old_style_jpeg(jfif, width, height, stream_length=None):
    """Grey old-style JPEG (compression 6): one strip holding a whole JFIF file, which
    JPEGInterchangeFormat and its length point to too."""
    data_at = 8 + 2 + 12 * 11 + 4
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 6), (262, 3, 1, 1),
               (273, 4, 1, data_at), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, len(jfif)),
               (513, 4, 1, data_at), (514, 4, 1, len(jfif) if stream_length is None else stream_length)]
    return b"II*\0" + struct.pack("<I", 8) + tiff_directory(entries) + jfif


def next_literal_rows(rows):
    """NeXT's 2-bit codes of each row as a literal row."""
    return b"".join(b"\0" + row for row in rows)


def logluv_runs(width, height):
    """SGILog codes of LogLuv rows of the red primary: each byte plane of a row one run."""
    row = b"".join(bytes([128 + width - 2, value]) for value in (0x3D, 0xC4, 0xB8, 0xD6))
    return row * height


def tiff_logluv_strip(width, height, payload):
    """A LogLuv TIFF (SGILog, 32-bit) of one strip holding the payload."""
    data_at = 8 + 2 + 12 * 10 + 4 + 12
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, data_at - 12), (259, 3, 1, 34676),
               (262, 3, 1, 32845), (273, 4, 1, data_at), (277, 3, 1, 3), (278, 4, 1, height),
               (279, 4, 1, len(payload)), (339, 3, 3, data_at - 6)]
    return (b"II*\0" + struct.pack("<I", 8) + tiff_directory(entries) + struct.pack("<HHH", 16, 16, 16)
            + struct.pack("<HHH", 2, 2, 2) + payload)


def tiff_with_fields(data, **fields):
    """The TIFF with values of its first directory's entries replaced (given by tag as
    t256=...), each held in its entry."""
    out = bytearray(data)
    at = struct.unpack("<I", out[4:8])[0]
    for i in range(struct.unpack("<H", out[at:at + 2])[0]):
        entry = at + 2 + 12 * i
        tag, kind = struct.unpack("<HH", out[entry:entry + 4])
        if "t%d" % tag in fields:
            value = fields["t%d" % tag]
            out[entry + 8:entry + 12] = struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
    return bytes(out)


def tiff_claiming_sides(data, width, height):
    """A one-strip TIFF whose strip claims these sides."""
    return tiff_with_fields(data, t256=width, t257=height, t278=height)


def g4_blank(width, height):
    """CCITT G4 data of a blank page: every row coded as the one above (a single bit,
    vertical mode 0), then the end of the block."""
    bits = "1" * height + "000000000001" * 2
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def packbits_literals(rows):
    """PackBits of each row on its own, in literal runs of up to 128 bytes."""
    out = b""
    for row in rows:
        for i in range(0, len(row), 128):
            chunk = row[i:i + 128]
            out += bytes([len(chunk) - 1]) + chunk
    return out


# The strips libtiff writes for a blank 96 x 64 page in JBIG (its bytes in the file's fill
# order) and for 96 x 64 black RGB in zstd (level 19).
JBIG_BLANK_96X64 = bytes.fromhex(
    "000080000000000600000002000000401000c038" + "ff40" * 32)
ZSTD_BLACK_RGB_96X64 = bytes.fromhex("28b52ffd006845000008000100fcc70e84")
# The strip libtiff writes for an 8 x 4 RGB picture in lossless WebP.
WEBP_RGB_8X4 = bytes.fromhex("524946462a000000574542505650384c1e0000002f07c00000cd6444ff036ada3660d0145fdff2d78430db53121380891737")


def prop_binary(pairs):
    out = struct.pack("<i", len(pairs))
    for key, value in pairs:
        out += key.encode() + b"\0" + value.encode() + b"\0"
    return out


def content_pack(items, text=None):
    """A version-0 (unscrambled) content pack with one pack "P" holding the items."""
    body = b""
    pack = [("Count", str(len(items)))]
    for i, (name, data) in enumerate(items):
        pack += [("Name%d" % i, name), ("Location%d" % i, str(4 + len(body))), ("Size%d" % i, str(len(data)))]
        body += data
    xml = '<?xml version="1.0" encoding="UTF-8"?> <plist><dict>%s</dict></plist>' % "".join(
        "<key>%s</key><string>%s</string>" % kv for kv in pack)
    index = [("binaryFileVersion", "0"), ("P", xml)]
    if text:
        index.append(text)
    index_bytes = prop_binary(index)
    index_pos = 4 + len(body)
    return struct.pack("<i", index_pos) + body + struct.pack("<i", len(index_bytes)) + index_bytes


def settings_text(pairs, child=None):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<PROPERTIES>"]
    for key, value in pairs:
        lines.append('  <VALUE name="%s" val="%s"/>' % (key, value))
    if child:
        lines.append('  <VALUE name="%s">%s</VALUE>' % child)
    lines.append("</PROPERTIES>")
    return ("\r\n".join(lines) + "\r\n").encode()


def plist_text(pairs):
    body = "".join("<key>%s</key><%s>%s</%s>" % (k, t, v, t) for k, t, v in pairs)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<dict>%s</dict>\n' % body).encode()


def xml_plist(pairs):
    body = "".join("<key>%s</key><string>%s</string>" % kv for kv in pairs)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>%s</dict></plist>\n' % body).encode()


def juce_base64(data):
    """The framework's MemoryBlock text: the byte count, a full stop, then six bits a
    character, lowest bits first."""
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(table[(bits >> (6 * i)) & 63] for i in range(chars)))


def set_xml(pairs):
    """A property set's XML document, as its values nest other sets."""
    body = "".join("<key>%s</key><string>%s</string>" % (k, xml_escape(v)) for k, v in pairs)
    return '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<plist><dict>%s</dict></plist>\r\n' % body


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def stored_picture(width, height, argb):
    """A picture in a property set's compressed form: the sides, then A, R, G, B pixels."""
    return juce_base64(zlib.compress(struct.pack("<ii", width, height) + bytes(argb) * (width * height)))


def effect_settings(grain, spotlights):
    pairs = [("grainStrength", grain), ("contrastStrength", "0.6"), ("toneColorRed", "200"), ("grainName", "grain1.png"),
             ("visible", "1"), ("numberEllipses", str(len(spotlights)))]
    for i, (x, y, rx, ry, turn) in enumerate(spotlights):
        suffix = "" if i == 0 else str(i)
        pairs += [("ellipseXValue" + suffix, x), ("ellipseYValue" + suffix, y), ("ellipseRadiusXValue" + suffix, rx),
                  ("ellipseRadiusYValue" + suffix, ry), ("mOrientation" + suffix, turn)]
    return pairs


def image_store(rows, table="images"):
    """An SQLite database of the image store's one table, its values scrambled."""
    import sqlite3
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "store.db")
        db = sqlite3.connect(path)
        db.execute("CREATE TABLE %s(key TEXT PRIMARY KEY, value BLOB)" % table)
        for key, value in rows:
            db.execute("INSERT INTO %s(key, value) VALUES(?, ?)" % table, (key, bytes(b ^ 0x5B for b in value)))
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()


def exchange_image(width, height, planes, mode=3, mask=None):
    """The image exchange file a host writes: name, replay flag, a discarded block, the
    record, the pixels and the mask bytes."""
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<i", len(data)) + data

    def block(data):
        return struct.pack("<i", len(data)) + data

    sample = 2 if mode in (10, 11) else 1
    row_bytes = width * planes * sample
    pixels = bytes((x * 37 + y * 11 + p * 5) & 0xFF for y in range(height) for x in range(width) for p in range(planes * sample))
    has_mask = 1 if mask is not None else 0
    record = struct.pack("<14i", planes - 1, 0, 0, 0, width, height, mode, row_bytes, has_mask, 0, 0, width, height, width)
    return string("Photo") + struct.pack("<i", 1) + block(b"ignored") + record + block(pixels) + block(mask or b"")


def main(root):
    colours = [("red0", "12"), ("green0", "200"), ("blue0", "31"), ("alpha0", "255"), ("red1", "0")]
    main_settings = [("lastVersionNumber", "132613"), ("useImageLocation", "1"), ("ImagePath", "/home/u/a.jpg")]
    layer = ("startupLayerSettings", '<plist><dict><key>a</key><string>1</string></dict></plist>')
    deep = b"<PROPERTIES>" + b"<a>" * 300 + b"</a>" * 300 + b"</PROPERTIES>"
    small_tiff = tiff(3, 2, 3, resolution=300)

    corpus = {
        "SettingsFileFuzz": {
            "main.plist": b"\0" + settings_text(main_settings, layer),
            "history.plist": b"\1" + settings_text(colours),
            "deep.plist": b"\1" + deep,
            "mixed.plist": b"\0" + settings_text([], ("layer", "<p>text<b><c/></b></p>")),
            "repeated.plist": b"\0" + settings_text([("a", "1"), ("a", "2"), ("", "x")]),
        },
        "HandOverFuzz": {
            "path": b"/home/user/Pictures/photo.jpg",
            "utf8": "/tmp/Fotos/\u00e4rger \u6f22\u5b57 \U0001f600.png".encode(),
            "empty": b"",
            "overlong": b"/tmp/\xc0\xaf.jpg",
        },
        "PlistDocumentFuzz": {
            "pairs.plist": plist_text([("name", "string", "Soft"), ("count", "integer", "3"),
                                       ("amount", "float", "0.25"), ("on", "bool", "true")]),
            "bare.plist": b"<dict><key>a</key><string>b</string><key>c</key></dict>",
        },
        "PropertySetFileFuzz": {
            "plain.prop": b"PROP" + prop_binary([("Name", "Soft"), ("amount", "0.25")]),
            "compressed.prop": b"CPRP" + zlib.compress(prop_binary([("Name", "Hard"), ("x", "1" * 40)]), 9),
            "cut.prop": b"PROP" + prop_binary([("Name", "Soft")])[:-3],
        },
        "TiffFileFuzz": {
            "rgb.tif": small_tiff,
            "grey.tif": tiff(2, 2, 1),
            "rgba.tif": tiff(2, 1, 4, extra_alpha=True),
            "large.tif": tiff(40, 30, 3, resolution=150),
            "unknown-tag.tif": tiff(4, 3, 3, unknown_tag=True),
            "empty.tif": b"",
            "float32-rgb.tif": tiff_samples(6, 4, 3, 32, 3),
            "float64-grey.tif": tiff_samples(5, 3, 1, 64, 3),
            "float16-rgb-planes.tif": tiff_samples(4, 3, 3, 16, 3, planar=2),
            "uint32-grey.tif": tiff_samples(4, 2, 1, 32, 1),
            # Forms libtiff's RGBA reader takes, whatever their samples say.
            "int8-rgb.tif": tiff_samples(4, 2, 3, 8, 2),
            "int16-grey.tif": tiff_samples(4, 2, 1, 16, 2),
            "logluv.tif": tiff_logluv(),
            # Forms no reader takes: named, not called damaged.
            "int32-grey.tif": tiff_samples(4, 2, 1, 32, 2),
            "uint12-grey.tif": tiff_samples(4, 2, 1, 12, 1),
            "float32-cmyk.tif": tiff_samples(3, 2, 4, 32, 3, photometric=5),
            # A few bytes claiming 8000 x 8000: refused at the first block they lack.
            "float32-claiming-8000-strip.tif": tiff_claiming(8000, 8000, 32),
            "float64-claiming-8000-strip.tif": tiff_claiming(8000, 8000, 64),
            "float32-claiming-8000-tile.tif": tiff_claiming(8000, 8000, 32, tile=8000),
            "float64-claiming-8000-tiles.tif": tiff_claiming(8000, 8000, 64, tile=256),
            "float32-claiming-8000-deflated.tif": tiff_claiming(8000, 8000, 32, compression=8, payload=zlib.compress(bytes(4000))),
            # 8-bit grey through libtiff's reader: a deflated strip too short for its rows.
            "uint8-claiming-16000-deflated.tif": tiff_claiming(16000, 16000, 8, compression=8, payload=zlib.compress(bytes(4000)), sample_format=1),
            # Schemes that tell of a strip whose data ends before its rows only by a warning:
            # whole, claiming 16000 x 16000, and cut short.
            "jpeg-grey.tif": tiff_strip(96, 64, jpeg(96, 64), 7),
            "jpeg-grey-claiming-16000.tif": tiff_claiming_sides(tiff_strip(96, 64, jpeg(96, 64), 7), 16000, 16000),
            "jpeg-grey-cut-in-half.tif": tiff_strip(800, 600, jpeg(800, 600)[:len(jpeg(800, 600)) // 2], 7),
            "jpeg-grey-without-end-marker.tif": tiff_strip(800, 600, jpeg(800, 600)[:-2], 7),
            # Arithmetic coding has no floor on its length: the strip's data is read through.
            "jpeg-arithmetic.tif": tiff_strip(64, 32, ARITHMETIC_GREY_64X32, 7),
            "jpeg-arithmetic-claiming-16000.tif": tiff_strip(16000, 16000, arithmetic_claiming(16000, 16000), 7),
            "jbig.tif": tiff_strip(96, 64, JBIG_BLANK_96X64, 34661, bits=1, photometric=0),
            "jbig-claiming-16000.tif": tiff_claiming_sides(tiff_strip(96, 64, JBIG_BLANK_96X64, 34661, bits=1, photometric=0), 16000, 16000),
            "g4.tif": tiff_strip(800, 600, g4_blank(800, 600), 4, bits=1, photometric=0),
            "g4-claiming-16000.tif": tiff_claiming_sides(tiff_strip(96, 64, g4_blank(96, 64), 4, bits=1, photometric=0), 16000, 16000),
            "g4-cut-in-half.tif": tiff_strip(800, 600, g4_blank(800, 600)[:len(g4_blank(800, 600)) // 2], 4, bits=1, photometric=0),
            "float32-packbits.tif": tiff_strip(96, 64, packbits_literals([struct.pack("<96f", *[((x + y) % 10) / 10 for x in range(96)]) for y in range(64)]),
                                               32773, bits=32, sample_format=3),
            "float32-packbits-a-column-wider.tif": tiff_with_fields(tiff_strip(96, 64, packbits_literals(
                [struct.pack("<96f", *[((x + y) % 10) / 10 for x in range(96)]) for y in range(64)]), 32773, bits=32, sample_format=3), t256=97),
            # Schemes whose bytes put no bound on what they decode to, claiming 16000 x 16000.
            "zstd-rgb.tif": tiff_strip(96, 64, ZSTD_BLACK_RGB_96X64, 50000, samples=3, photometric=2),
            "zstd-rgb-claiming-16000.tif": tiff_claiming_sides(tiff_strip(96, 64, ZSTD_BLACK_RGB_96X64, 50000, samples=3, photometric=2), 16000, 16000),
            "lzma-rgb-claiming-16000.tif": tiff_claiming_sides(tiff_strip(96, 64, lzma.compress(bytes(96 * 64 * 3), format=lzma.FORMAT_XZ), 34925,
                                                                          samples=3, photometric=2), 16000, 16000),
            "logluv-claiming-16000.tif": tiff_with_fields(tiff_logluv(), t256=16000, t257=16000, t278=16000),
            # Strips of the whole picture in a form of more than 16 bytes a pixel (26 MB).
            "float64-rgb-1100x1000-one-deflated-strip.tif": tiff_strip(1100, 1000, zlib.compress(bytes(1100 * 1000 * 24), 9), 8,
                                                                        bits=64, samples=3, photometric=2, sample_format=3),
            # A block whose place the file does not give: one offset fewer than strips, or 0.
            "strips.tif": tiff_strips(8, 8, 2, [bytes(range(16 * k, 16 * k + 16)) for k in range(4)]),
            "strip-offsets-one-short.tif": tiff_strips(8, 8, 2, [bytes(16)] * 4, offsets_listed=3),
            "strip-offset-zero.tif": tiff_with_fields(tiff_strip(8, 2, bytes(16), 1), t273=0),
            # Schemes whose decoder ends early without a word, whole and with data missing.
            "next.tif": tiff_strips(16, 8, 4, [next_literal_rows([bytes([k * 16 + y] * 4) for y in range(4)]) for k in range(2)],
                                    compression=32766, bits=2),
            "next-claiming-twice-its-rows.tif": tiff_strips(16, 8, 8, [next_literal_rows([bytes(4)] * 4)], compression=32766, bits=2),
            # Every row a run of 10 then a run of 10: the decoder cuts the second at the width.
            "next-runs-past-the-width.tif": tiff_strips(16, 8, 8, [bytes([0x0A, 0x0A]) * 8], compression=32766, bits=2),
            # Forms libtiff has no decoding of in tiles: named.
            "thunderscan-tiles.tif": tiff_claiming(32, 16, 4, tile=16, compression=32809, payload=bytes([0xCF]) * 128, sample_format=1),
            "next-tiles-narrower-than-the-picture.tif": tiff_claiming(40, 16, 2, tile=16, compression=32766,
                                                                      payload=next_literal_rows([bytes(4)] * 16), sample_format=1),
            "ojpeg.tif": tiff_old_style_jpeg(jpeg(96, 64), 96, 64),
            "ojpeg-stream-length-halved.tif": tiff_old_style_jpeg(jpeg(96, 64), 96, 64, len(jpeg(96, 64)) // 2),
            "webp.tif": tiff_strip(8, 4, WEBP_RGB_8X4, 50001, samples=3, photometric=2),
            "webp-a-column-wider.tif": tiff_with_fields(tiff_strip(8, 4, WEBP_RGB_8X4, 50001, samples=3, photometric=2), t256=9),
            "logluv-runs.tif": tiff_logluv_strip(8, 2, logluv_runs(8, 2)),
            "logluv-runs-a-column-wider.tif": tiff_with_fields(tiff_logluv_strip(8, 2, logluv_runs(8, 2)), t256=9),
            # Claims refused by the layout alone: a second plane's strip too short for its
            # rows, a strip past the file's end, a JPEG frame a few rows tall, a huge tile.
            "planar-rgb-second-plane-short.tif": tiff_strips(4000, 4000, 4000, [zlib.compress(bytes(16000000), 9), zlib.compress(bytes(100)),
                                                                             zlib.compress(bytes(16000000), 9)], compression=8, samples=3, photometric=2, planar=2),
            "strip-past-the-end.tif": tiff_with_fields(tiff_strip(96, 64, zlib.compress(bytes(96 * 64))[:20], 8), t279=5000),
            "jpeg-frame-8-rows-tall.tif": tiff_strip(96, 64, jpeg(96, 8), 7),
            "zstd-tile-65535-over-1000.tif": tiff_claiming(1000, 1000, 8, tile=65535, compression=50000, payload=ZSTD_BLACK_RGB_96X64, sample_format=1),
            # Forms libtiff's reader passes but has no conversion for: named.
            "uint16-cmyk.tif": tiff_samples(3, 2, 4, 16, 1, photometric=5),
            "uint2-rgb.tif": tiff_samples(4, 2, 3, 2, 1),
        },
        "PictureFileFuzz": {
            "tif": b"\0" + small_tiff,
            "tif_logluv": b"\0" + tiff_logluv(),
            "tif_float64_claiming_8000": b"\0" + tiff_claiming(8000, 8000, 64, tile=256),
            "jpg_turned": b"\1" + jpeg(16, 8, orientation=6),
            "jpeg_mirrored": b"\4" + jpeg(8, 8, orientation=2),
            "png": b"\2" + png(3, 2, 6, (10, 20, 30, 128)),
            "gif": b"\5" + gif(24, 16),
            "bmp": b"\6" + bmp(8, 4),
            "jpg_claiming_16000": b"\1" + jpeg_claiming(16000, 16000, 757),
            # Sides within the caps, pixels beyond them: refused as larger than the program opens.
            "jpg_claiming_20000x19200": b"\1" + jpeg_claiming(20000, 19200, 757),
            "jpg_claiming_a_block_row_more": b"\1" + jpeg_claiming_more(64, 64, 0, 8),
            "tif_float32": b"\0" + tiff_samples(6, 4, 3, 32, 3),
            "jpg_arithmetic": b"\1" + ARITHMETIC_GREY_64X32,
            "jpg_arithmetic_claiming_a_block_row_more": b"\1" + arithmetic_claiming(64, 40),
            "jpg_arithmetic_cut_in_its_last_row": b"\1" + arithmetic_cut_in_last_row(),
            "jpg_3000_segments": b"\1" + jpeg_with_segments(3000),
            # More segments than have keys of their own: all kept, the EXIF block among
            # them reset to upright once the picture is turned.
            "jpg_1500_comments_then_icc_and_exif": b"\1" + jpeg_with_comments_then(1500, ICC_SEGMENT, exif_segment(6)),
        },
        "ImageFormatsFuzz": {
            "grey.png": png(2, 2, 0, (90,)),
            "rgb.png": png(3, 1, 2, (1, 2, 3)),
            "noise.png": png_noise(48, 32, 7),
            "grey.jpg": jpeg(8, 8),
            "large.jpg": jpeg(320, 240),
            "small.gif": gif(3, 2),
            "large.gif": gif(64, 48),
            "rgb.zra": zra(7, 5, False),
            "argb.zra": zra(24, 16, True),
            "picture.bmp": bmp(16, 8),
            # Files claiming more than they hold; each is refused at its header.
            "claiming.zra": b"ZRA" + struct.pack("<iii", 12000, 8000, 1) + b"\1",
            "claiming.gif": gif_claiming(16000, 16000),
            "huge_text.png": png_huge_text(),
            "claiming_16000.jpg": jpeg_claiming(16000, 16000, 757),
            "claiming_60000.jpg": jpeg_claiming(60000, 60000, 757),
            # 57 bytes each, claiming a gigabyte that libpng cleared before it found the end.
            "pcal_1gib.png": png_claiming_chunk(b"pCAL"),
            "scal_1gib.png": png_claiming_chunk(b"sCAL"),
            # A frame claiming a block row, or a block column (a sheared picture), more
            # than the scan holds.
            "claiming_a_block_row_more.jpg": jpeg_claiming_more(64, 64, 0, 8),
            "claiming_a_block_column_more.jpg": jpeg_claiming_more(64, 16, 8, 0),
            # A thumbnail's road decodes this at an eighth of its sides.
            "grey_4000.jpg": jpeg(4000, 4000),
            # Arithmetic coding has no floor on its length: its data is read through for
            # the blocks a frame claims beyond it, or a cut in its last block row.
            "arithmetic.jpg": ARITHMETIC_GREY_64X32,
            "arithmetic_claiming_a_block_column_more.jpg": arithmetic_claiming(72, 32),
            "arithmetic_claiming_16000.jpg": arithmetic_claiming(16000, 16000),
            "arithmetic_cut_in_its_last_row.jpg": arithmetic_cut_in_last_row(),
            # Without its end marker, or with only its first byte: its decoder needs a byte
            # past the end, refused as cut short.
            "arithmetic_without_its_end_marker.jpg": ARITHMETIC_GREY_64X32[:-2],
            "arithmetic_cut_a_byte_short.jpg": ARITHMETIC_GREY_64X32[:-1],
            # No JFIF header: the Adobe segment's transform tells YCbCr (1), RGB (0) and
            # YCCK (2) apart.
            "adobe_ycbcr.jpg": jpeg_adobe(1, 3),
            "adobe_rgb.jpg": jpeg_adobe(0, 3),
            "adobe_ycck.jpg": jpeg_adobe(2, 4),
            # Segments before the frame: each read once, every one kept.
            "3000_segments.jpg": jpeg_with_segments(3000),
            "1500_comments_then_icc_and_exif.jpg": jpeg_with_comments_then(1500, ICC_SEGMENT, exif_segment(6)),
        },
        "ExifReaderFuzz": {
            "file.jpg": b"\2" + jpeg(8, 8, orientation=3),
            "3000_segments.jpg": b"\0" + jpeg_with_segments(3000),
            # What the reader cannot use: an APP0 that is not JFIF, fill bytes before a
            # segment, then a comment claiming a length of 0, which ends the read.
            "unusable_segments.jpg": b"\0" + jpeg(8, 8)[:2] + b"\xff\xe0\x00\x08JFXX\x00\x10" + b"\xff" * 12
                                     + b"\xff\xfe\x00\x03x" + exif_segment(6) + b"\xff\xfe\x00\x00" + jpeg(8, 8)[2:],
            "segment": b"\1" + exif_segment(8)[10:],
        },
        "ContentPackFuzz": {
            "pack.bin": content_pack([("Grains/one.png", png(2, 2, 0, (128,))), ("two", b"abc")],
                                     ("P_optionData", "a=1")),
        },
        "ImageFormsFuzz": {
            "raw_text": b"\2" + b"2;1;AAAAAP////8=",
            "stored": b"\1" + zlib.compress(struct.pack("<ii", 1, 1) + b"\xff\x10\x20\x30"),
        },
        "PropertySetReadersFuzz": {
            "binary": b"\0" + prop_binary([("a", "1"), ("b", "two")]),
            "xml": b"\1" + xml_plist([("a", "1"), ("b", "two")]),
        },
        "LoadAheadFuzz": {
            "photo.jpg": b"\0" + jpeg(16, 8),
            "turned.jpg": b"\0" + jpeg(8, 16, orientation=6),
            "large-and-cut.jpg": b"\0" + jpeg(2000, 1000)[:400],
            "claiming-a-block-row-more.jpg": b"\0" + jpeg_claiming_more(64, 64, 0, 8),
            # A few hundred bytes claiming sides whose buffers would take gigabytes.
            "claiming-63535x62743.jpg": b"\0" + jpeg_claiming(63535, 62743, 342),
            "claiming-20039x2048.jpg": b"\0" + jpeg_claiming(20039, 2048, 401),
            # Arithmetic-coded: no floor on the length, so nothing is prepared for its sides.
            "arithmetic-claiming-16000.jpg": b"\0" + arithmetic_claiming(16000, 16000),
            "arithmetic-cut-in-its-last-row.jpg": b"\0" + arithmetic_cut_in_last_row(),
            "3000-segments.jpg": b"\0" + jpeg_with_segments(3000),
            "png": b"\3" + png(3, 2, 2, (10, 20, 30)),
            "tif": b"\4" + small_tiff,
            "tif-float32-claiming-8000": b"\4" + tiff_claiming(8000, 8000, 32),
        },
        "LayerSetsFuzz": {
            "stack": b"\0" + prop_binary([
                ("LayerCount", "2"), ("SelectedLayer", "1"),
                ("ClassName1", "BlackWhite"), ("SubLayerCount1", "0"),
                ("EffectDictionary1", set_xml(effect_settings("0.5", [("500", "400", "120", "80", "0.3")]))),
                ("ClassName2", "CorvaneInfrared"), ("SubLayerCount2", "1"),
                ("EffectDictionary2", set_xml(effect_settings("0.1", []))),
                ("SubLayerClassName2Sub0", "CorvaneBlackWhite"),
                ("SubLayerEffectDictionary2Sub0", set_xml(effect_settings("0.9", []))),
                ("ORIG_IMAGE_data", stored_picture(3, 2, (255, 200, 100, 50))),
                ("doc_WidthDPI", "300"), ("doc_HeightDPI", "300")]),
            "single.xml": b"\1" + xml_plist([
                ("LayerCount", "1"), ("ClassName1", "CorvaneBlackWhite"),
                ("EffectDictionary1", xml_escape(set_xml(effect_settings("2.5", [("1e40", "0", "1", "1", "0")]))))]),
            "unknown-class": b"\0" + prop_binary([("LayerCount", "3"), ("ClassName1", "NoSuchLayer"), ("ClassName2", "BlackWhite"),
                                                  ("EffectDictionary2", "<plist><dict>")]),
        },
        "PresetValuesFuzz": {
            "text.pre": ('<?xml version="1.0" encoding="UTF-8"?>\n<plist><dict>%s</dict></plist>\n' % "".join(
                "<key>%s</key><string>%s</string>" % kv for kv in effect_settings("0.5", [("500", "500", "100", "100", "0")]))).encode(),
            "ver2.pre": b"VER2" + prop_binary(effect_settings("-3", []) + [("contrastStrength", "nan")]),
        },
        "ImageStoreFuzz": {
            "database": b"\0" + image_store([("grain1", png(2, 2, 0, (128,))), ("broken", b"not a picture")]),
            "empty-database": b"\0" + image_store([]),
            "value.png": b"\1" + png(3, 2, 6, (10, 20, 30, 128)),
            "value.jpg": b"\1" + jpeg(8, 8),
        },
        "HandOverServerFuzz": {
            # connect, send a line, shut, step; an idle peer; a refused peer; time runs out
            "handover": bytes([0, 0, 1, 0, 9]) + b"/tmp/a.jpg" + bytes([3, 0, 6, 0, 7, 0]),
            "idle-and-refused": bytes([0, 0, 0x80, 0, 0, 0, 1, 2, 3, ord("x"), ord("y"), ord("z"), 3, 2, 6, 0, 5, 0, 200, 6, 0, 7, 2]),
            "too-long": bytes([0, 0, 2, 0, 140, 3, 0, 6, 0, 6, 0, 7, 0]),
        },
        "NotificationFeedFuzz": {
            "feed": b"\0" + xml_plist([("notificationID", "n42"), ("imageURL", "https://zendriworks.example/n.png"),
                                      ("navigateToURL", "https://zendriworks.example/offer"), ("blacklist", "Trial, Demo")]),
            "unsafe-feed": b"\0" + xml_plist([("notificationID", "../../x"), ("imageURL", "file:///etc/passwd"),
                                             ("navigateToURL", "javascript:alert(1)"), ("notificationURL", "https://other.example/")]),
        },
        "PaletteFuzz": {},
        "HostActionFuzz": {
            "action": b"\0" + xml_plist([("EffectName", "Infrared")] + effect_settings("0.4", [])),
            "stack-action": b"\0" + xml_plist([("EffectName", "Black & White"), ("LayerCount", "1"), ("ClassName1", "BlackWhite"),
                                              ("EffectDictionary1", xml_escape(set_xml(effect_settings("0.2", []))))]),
            "image-rgb": b"\1" + exchange_image(3, 2, 3),
            "image-five-planes": b"\1" + exchange_image(2, 2, 5),
            "image-grey16-mask": b"\1" + exchange_image(2, 3, 1, mode=10, mask=bytes(6)),
        },
    }

    kept = xml_plist([("notificationID", "r"), ("navigateToURL", "https://zendriworks.example/r")])
    picture = png(4, 4, 2, (200, 10, 10))
    dismissed = xml_plist([("old", "1")])
    corpus["NotificationFeedFuzz"]["kept"] = b"\1" + struct.pack(">HH", len(kept), len(picture)) + kept + picture + dismissed
    corpus["NotificationFeedFuzz"]["kept-damaged-list"] = b"\1" + struct.pack(">HH", len(kept), 0) + kept + b"<plist><dict>"

    palette = xml_plist([("totalColors", "3")] + [("Color%s%d" % (c, i), str(40 * i + 10)) for i in range(3)
                                                   for c in ("Alpha", "Red", "Green", "Blue")])
    corpus["PaletteFuzz"]["palette"] = struct.pack(">H", len(palette)) + palette + jpeg(16, 16)
    corpus["PaletteFuzz"]["missing-channels"] = struct.pack(">H", 40) + xml_plist([("totalColors", "2000")])[:40] + png(2, 2, 0, (9,))

    corpus["SettingsFileFuzz"]["writer-pairs"] = b"\2" + b"\0".join([
        b"ImagePath", "/home/u/caf\u00e9 \"quoted\" & <angled>.jpg".encode(), b"layer", b"<p a='1'>t<b/></p>",
        b"lines", b"one\r\ntwo\tthree", b"control", b"a\x01b\x1fc", b"empty", b""])
    # A value of XML nested 109 levels deep: its text must stay in proportion to it.
    corpus["SettingsFileFuzz"]["writer-deep-xml"] = b"\2layer\0" + b"<a>" * 109 + b"</a>" * 109

    for target, files in corpus.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fuzz/corpus")
