"""PNG files decoded to the raw form the web game reads without a PNG decoder:
"SWPX", u32 width, u32 height, u32 colours (little-endian), then, when colours
is 0, the RGBA rows, top first; else that many RGBA colours and one byte per
pixel naming its colour. The game's sprites have a few hundred colours at most,
and their palette form compresses (the site is served gzip or Brotli) better
than PNG's own deflate did.

Reads 8-bit grey, grey and alpha, RGB, RGBA and palette images, not interlaced;
anything else is refused with a ValueError saying what it is.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type
MAX_SIDE = 4096


def _chunks(data):
    i = len(SIGNATURE)
    while i + 8 <= len(data):
        (n,) = struct.unpack(">I", data[i : i + 4])
        kind, body = data[i + 4 : i + 8], data[i + 8 : i + 8 + n]
        if len(body) < n:
            raise ValueError(f"chunk {kind.decode('latin-1')!r} is cut short")
        yield kind, body
        if kind == b"IEND":
            return
        i += 12 + n
    raise ValueError("no IEND chunk")


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    if len(raw) < height * (stride + 1):
        raise ValueError("the image data is shorter than its rows")
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        if kind > 4:
            raise ValueError(f"row {y} has filter type {kind}")
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif kind == 4:
                c = prev[x - bpp] if x >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return out


def decode(data):
    """(width, height, RGBA bytes) of a PNG file's bytes."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG file")
    header, palette, alpha, idat = None, b"", b"", []
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat.append(body)
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if colour not in CHANNELS or depth != 8:
        raise ValueError(f"colour type {colour} at {depth} bits is not read (8-bit only)")
    if interlace:
        raise ValueError("interlaced images are not read")
    if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE):
        raise ValueError(f"{width}x{height} is outside 1 to {MAX_SIDE} pixels a side")
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise ValueError(f"the image data does not inflate ({e})") from None
    px = _unfilter(raw, width, height, CHANNELS[colour])
    if colour == 6:
        return width, height, bytes(px)
    rgba = bytearray()
    if colour == 3:
        entries = len(palette) // 3
        for v in px:
            if v >= entries:
                raise ValueError(f"palette index {v} past the palette's {entries} entries")
            rgba += palette[3 * v : 3 * v + 3] + bytes([alpha[v] if v < len(alpha) else 255])
    elif colour == 2:
        for i in range(0, len(px), 3):
            rgba += px[i : i + 3] + b"\xff"
    elif colour == 0:
        for v in px:
            rgba += bytes([v, v, v, 255])
    else:
        for i in range(0, len(px), 2):
            rgba += bytes([px[i], px[i], px[i], px[i + 1]])
    return width, height, bytes(rgba)


def packed(data):
    """The raw form of a PNG file's bytes."""
    width, height, rgba = decode(data)
    pixels = [rgba[i : i + 4] for i in range(0, len(rgba), 4)]
    colours = set(pixels)
    if len(colours) > 256:
        return b"SWPX" + struct.pack("<III", width, height, 0) + rgba
    # By opacity, then colour: an edge's antialiased steps become runs of nearby
    # indices, and sprites alike in colour share their palettes' bytes.
    palette = sorted(colours, key=lambda c: (c[3], c[:3]))
    index = {c: i for i, c in enumerate(palette)}
    return (
        b"SWPX"
        + struct.pack("<III", width, height, len(palette))
        + b"".join(palette)
        + bytes(index[p] for p in pixels)
    )
