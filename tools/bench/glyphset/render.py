"""Glyph pictures: a text of one or two characters drawn by cairo in grey,
the slight-noise degradation and the truth of the ink."""

import math
import zlib

import cairo
import numpy as np
from PIL import Image
from scipy import ndimage

EIGHT = np.ones((3, 3), dtype=bool)
INK = 128            # a grey level below this is ink
BLUR_SIGMA = 0.5     # pixels
NOISE_SIGMA = 8.0    # grey levels
TRACKING_STEP = 0.01  # em
TRACKING_LIMIT = 0.3  # em


class Layout:
    """Rows shared by every glyph of one font and size: the picture height,
    the base line and the cap line."""

    def __init__(self, font, size, texts):
        self.font = font
        self.size = size
        self.scale = size / float(font.units)
        self.margin = 4 + size // 16
        top = max(font.bounds(c)[3] for t in texts for c in t)
        bottom = min(font.bounds(c)[1] for t in texts for c in t)
        # The base line lies on a pixel edge: ink of a flat-bottomed letter
        # ends on the row above it.
        self.base_edge = self.margin + int(math.ceil(top * self.scale))
        self.height = self.base_edge + int(math.ceil(-bottom * self.scale)) + self.margin
        self.baseline = self.base_edge - 1
        self.cap_line = int(math.floor(self.base_edge - font.cap_height * self.scale + 0.5))


def seed_of(*identity):
    return zlib.crc32("|".join(str(part) for part in identity).encode("utf-8"))


def draw(layout, text, tracking_units=0.0):
    """The clean grey picture (uint8, white 255) of text; characters after
    the first start at the previous advance plus tracking_units."""
    font, scale = layout.font, layout.scale
    pens = []
    pen = 0.0
    for char in text:
        pens.append(pen)
        pen += font.advance(char) + tracking_units
    x_min = min(p + font.bounds(c)[0] for p, c in zip(pens, text))
    x_max = max(p + font.bounds(c)[2] for p, c in zip(pens, text))
    # The leftmost ink starts on a pixel edge, so a one-pixel stem at the
    # left is not smeared over two columns.
    origin = layout.margin - x_min * scale
    width = int(math.ceil((x_max - x_min) * scale)) + 2 * layout.margin

    surface = cairo.ImageSurface(cairo.FORMAT_A8, width, layout.height)
    context = cairo.Context(surface)
    context.set_antialias(cairo.ANTIALIAS_GRAY)
    context.set_fill_rule(cairo.FILL_RULE_WINDING)
    for pen_units, char in zip(pens, text):
        font.draw(context, char, origin + pen_units * scale, layout.base_edge, scale)
    context.set_source_rgba(0, 0, 0, 1)
    context.fill()
    return grey_of(surface, width, layout.height)


def grey_of(surface, width, height):
    """The grey picture (uint8, white 255) of an A8 cairo surface's coverage."""
    surface.flush()
    stride = surface.get_stride()
    coverage = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(height, stride)[:, :width]
    return (255 - coverage).astype(np.uint8)


def add_noise(grey, seed):
    """Slight noise: a blur of BLUR_SIGMA then grey noise of NOISE_SIGMA."""
    blurred = ndimage.gaussian_filter(grey.astype(np.float64), BLUR_SIGMA, mode="nearest")
    noise = np.random.Generator(np.random.PCG64(seed)).normal(0.0, NOISE_SIGMA, grey.shape)
    return np.clip(np.rint(blurred + noise), 0, 255).astype(np.uint8)


def ink_of(grey):
    return grey < INK


def components(grey):
    return ndimage.label(ink_of(grey), structure=EIGHT)[1]


def ink_box(grey):
    """[x min, y min, x max, y max] of the ink, inclusive; None without ink."""
    rows = np.flatnonzero(ink_of(grey).any(axis=1))
    columns = np.flatnonzero(ink_of(grey).any(axis=0))
    if not len(rows):
        return None
    return [int(columns[0]), int(rows[0]), int(columns[-1]), int(rows[-1])]


def write_png(grey, path):
    """An 8-bit grey PNG; PIL writes no time stamp, so equal pixels give equal bytes."""
    Image.fromarray(grey, mode="L").save(path, format="PNG", optimize=False, compress_level=9)


def pair_tracking(layout, text, separate_components):
    """Tracking in font units that makes the two characters of text touch
    by about a pixel more than first contact, clean and noisy alike."""
    step = TRACKING_STEP * layout.font.units
    extra = max(1, int(math.ceil(1.0 / (TRACKING_STEP * layout.size))))
    steps = int(TRACKING_LIMIT / TRACKING_STEP)
    touching = separate_components - 1
    contact = None
    for k in range(steps + 1):
        if components(draw(layout, text, -k * step)) <= touching:
            contact = k
            break
    if contact is not None:
        for k in range(contact + extra, steps + 1):
            clean = draw(layout, text, -k * step)
            noisy = add_noise(clean, seed_of(layout.font.name, layout.size, text, "noisy"))
            if components(clean) <= touching and components(noisy) <= touching:
                return -k * step
    raise ValueError("%s %d: '%s' does not touch within %.2f em" % (layout.font.name, layout.size, text,
                                                                     TRACKING_LIMIT))
