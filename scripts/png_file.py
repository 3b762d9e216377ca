"""Writes 8-bit RGB or RGBA pictures as PNG files with Python's standard library alone; used by the demo
world's pictures (demo/make_demo_world.py) and the bootstrapper's icon (make-icon)."""
import struct
import zlib


def png_bytes(width, height, rows, alpha=False):
    """rows: one bytes-like object per line, top first, 3 (or 4 with alpha) bytes per pixel."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(path, width, height, rows, alpha=False):
    with open(path, "wb") as file:
        file.write(png_bytes(width, height, rows, alpha))
