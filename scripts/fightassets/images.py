"""Pictures for the fight's textures: an RGB canvas with the few drawing steps they need, and a PNG
writer. Everything is integer or fixed-seed arithmetic, so a rerun writes the same bytes."""

import math
import struct
import zlib


class Random:
    """xorshift32: the same numbers on every Python version and machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def uniform(self, low, high):
        return low + (high - low) * (self.next() / 4294967296.0)

    def below(self, count):
        return self.next() % count


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(a[c] + (b[c] - a[c]) * t for c in range(3))


def shade(colour, factor):
    return tuple(min(255.0, max(0.0, c * factor)) for c in colour)


def hex_colour(text):
    return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))


class Canvas:
    """RGB picture of floats, row 0 at the top of the picture as in the file.

    Drawing happens in floats and is rounded once, when the file is written, so layered strokes do
    not lose precision."""

    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(colour) for _ in range(width * height)]

    def blend(self, x, y, colour, alpha=1.0):
        if 0 <= x < self.width and 0 <= y < self.height and alpha > 0.0:
            pixel = self.pixels[y * self.width + x]
            a = min(alpha, 1.0)
            for c in range(3):
                pixel[c] += (colour[c] - pixel[c]) * a

    def scale(self, x, y, factor):
        if 0 <= x < self.width and 0 <= y < self.height:
            pixel = self.pixels[y * self.width + x]
            for c in range(3):
                pixel[c] = min(255.0, pixel[c] * factor)

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                self.blend(x, y, colour, alpha)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0):
        """Filled ellipse with a one-pixel soft edge."""
        for y in range(max(0, int(cy - ry - 1)), min(self.height, int(cy + ry + 2))):
            for x in range(max(0, int(cx - rx - 1)), min(self.width, int(cx + rx + 2))):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                d = math.sqrt(dx * dx + dy * dy)
                cover = (1.0 - d) * min(rx, ry) + 0.5
                if cover > 0.0:
                    self.blend(x, y, colour, alpha * min(1.0, cover))

    def line(self, x0, y0, x1, y1, width, colour, alpha=1.0):
        """Thick segment with round ends and a soft edge."""
        left = int(min(x0, x1) - width - 1)
        right = int(max(x0, x1) + width + 2)
        top = int(min(y0, y1) - width - 1)
        bottom = int(max(y0, y1) + width + 2)
        dx = x1 - x0
        dy = y1 - y0
        length2 = dx * dx + dy * dy or 1.0
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                px = x + 0.5 - x0
                py = y + 0.5 - y0
                t = min(1.0, max(0.0, (px * dx + py * dy) / length2))
                d = math.hypot(px - t * dx, py - t * dy)
                cover = width * 0.5 - d + 0.5
                if cover > 0.0:
                    self.blend(x, y, colour, alpha * min(1.0, cover))

    def polygon(self, points, colour, alpha=1.0):
        """Filled polygon (even-odd rule), sampled at pixel centres."""
        top = max(0, int(min(p[1] for p in points)))
        bottom = min(self.height, int(max(p[1] for p in points)) + 1)
        for y in range(top, bottom):
            cy = y + 0.5
            crossings = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    crossings.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(max(0, int(left + 0.5)), min(self.width, int(right + 0.5))):
                    self.blend(x, y, colour, alpha)

    def vertical_gradient(self, x0, y0, x1, y1, top, bottom):
        height = max(1.0, y1 - y0)
        for y in range(max(0, int(y0)), min(self.height, int(y1))):
            colour = mix(top, bottom, (y - y0) / height)
            for x in range(max(0, int(x0)), min(self.width, int(x1))):
                self.blend(x, y, colour)

    def grain(self, x0, y0, x1, y1, random, amount):
        """Brightness noise of +-amount (a share of the value), one draw per pixel."""
        for y in range(max(0, int(y0)), min(self.height, int(y1))):
            for x in range(max(0, int(x0)), min(self.width, int(x1))):
                self.scale(x, y, 1.0 + random.uniform(-amount, amount))

    def mottle(self, x0, y0, x1, y1, random, cell, amount):
        """Soft blotches: value noise of the given cell size, bilinearly smoothed."""
        columns = int((x1 - x0) / cell) + 2
        rows = int((y1 - y0) / cell) + 2
        lattice = [[random.uniform(-amount, amount) for _ in range(columns)] for _ in range(rows)]
        for y in range(max(0, int(y0)), min(self.height, int(y1))):
            fy = (y - y0) / cell
            j = int(fy)
            ty = fy - j
            ty = ty * ty * (3 - 2 * ty)
            for x in range(max(0, int(x0)), min(self.width, int(x1))):
                fx = (x - x0) / cell
                i = int(fx)
                tx = fx - i
                tx = tx * tx * (3 - 2 * tx)
                top = lattice[j][i] + (lattice[j][i + 1] - lattice[j][i]) * tx
                bottom = lattice[j + 1][i] + (lattice[j + 1][i + 1] - lattice[j + 1][i]) * tx
                self.scale(x, y, 1.0 + top + (bottom - top) * ty)

    def rows(self):
        for y in range(self.height):
            row = bytearray(self.width * 3)
            base = y * self.width
            for x in range(self.width):
                pixel = self.pixels[base + x]
                for c in range(3):
                    row[x * 3 + c] = min(255, max(0, int(pixel[c] + 0.5)))
            yield row

    def write_png(self, path):
        write_png(path, self.width, self.height, self.rows())


class Tile:
    """A square of a canvas addressed as a texture region: u to the right and v upwards, both 0 to 1,
    as texture coordinates address it (the picture's top row is the texture's highest v)."""

    def __init__(self, canvas, column, row, size):
        self.canvas = canvas
        self.x0 = column * size
        self.y0 = row * size
        self.size = size

    def to_pixels(self, u, v):
        return self.x0 + u * self.size, self.y0 + (1.0 - v) * self.size

    def rect(self, u0, v0, u1, v1, colour, alpha=1.0):
        x0, y1 = self.to_pixels(u0, v0)
        x1, y0 = self.to_pixels(u1, v1)
        self.canvas.rect(round(x0), round(y0), round(x1), round(y1), colour, alpha)

    def ellipse(self, u, v, ru, rv, colour, alpha=1.0):
        x, y = self.to_pixels(u, v)
        self.canvas.ellipse(x, y, ru * self.size, rv * self.size, colour, alpha)

    def line(self, u0, v0, u1, v1, width, colour, alpha=1.0):
        x0, y0 = self.to_pixels(u0, v0)
        x1, y1 = self.to_pixels(u1, v1)
        self.canvas.line(x0, y0, x1, y1, width * self.size, colour, alpha)

    def fill(self, colour):
        self.rect(0.0, 0.0, 1.0, 1.0, colour)

    def grain(self, random, amount):
        self.canvas.grain(self.x0, self.y0, self.x0 + self.size, self.y0 + self.size, random, amount)

    def mottle(self, random, cell, amount):
        self.canvas.mottle(self.x0, self.y0, self.x0 + self.size, self.y0 + self.size, random, cell * self.size, amount)

    def uv_rect(self, inset):
        """The tile's texture-coordinate rectangle (u0, v0, u1, v1) in the whole canvas, shrunk by inset
        pixels on each side so that filtering never reads the next tile."""
        w = self.canvas.width
        h = self.canvas.height
        u0 = (self.x0 + inset) / w
        u1 = (self.x0 + self.size - inset) / w
        v1 = 1.0 - (self.y0 + inset) / h
        v0 = 1.0 - (self.y0 + self.size - inset) / h
        return u0, v0, u1, v1


def write_png(path, width, height, rows):
    """8-bit RGB PNG (colour type 2), rows top first, no filtering, no time or text chunks."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))
