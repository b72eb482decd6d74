"""Font files of the glyph sets, read by file with fontTools and drawn as
cairo paths, so neither fontconfig nor hinting settings of the machine play
a part."""

import os

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

FONT_FILES = {
    "liberation-sans": "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "liberation-serif": "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "dejavu-sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "dejavu-serif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "freesans": "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "freeserif": "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "linux-biolinum": "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf",
    "linux-libertine": "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf",
}


class FontError(Exception):
    pass


class _CairoPen(BasePen):
    """Feeds glyph outlines to a cairo context: font units, y up, from an origin."""

    def __init__(self, glyph_set, context, x, y, scale):
        BasePen.__init__(self, glyph_set)
        self.context = context
        self.x = x
        self.y = y
        self.scale = scale

    def _point(self, point):
        return self.x + point[0] * self.scale, self.y - point[1] * self.scale

    def _moveTo(self, point):
        self.context.move_to(*self._point(point))

    def _lineTo(self, point):
        self.context.line_to(*self._point(point))

    def _curveToOne(self, p1, p2, p3):
        self.context.curve_to(*(self._point(p1) + self._point(p2) + self._point(p3)))

    def _closePath(self):
        self.context.close_path()


class Font:
    """One font file: glyph lookup, advances, outline bounds and drawing."""

    def __init__(self, name):
        if name not in FONT_FILES:
            raise FontError("unknown font %s" % name)
        path = FONT_FILES[name]
        if not os.path.exists(path):
            raise FontError("missing font file %s (install the font packages of scripts/packages/glyphs.txt)" % path)
        self.name = name
        self.path = path
        self.font = TTFont(path, lazy=True)
        self.units = self.font["head"].unitsPerEm
        self.cmap = self.font.getBestCmap()
        self.glyphs = self.font.getGlyphSet()
        self._bounds = {}
        self.cap_height = self.bounds("H")[3]

    def glyph_name(self, char):
        name = self.cmap.get(ord(char))
        if name is None:
            raise FontError("%s has no glyph for U+%04X" % (self.name, ord(char)))
        return name

    def advance(self, char):
        return self.glyphs[self.glyph_name(char)].width

    def bounds(self, char):
        """(x min, y min, x max, y max) of the outline in font units, y up."""
        if char not in self._bounds:
            pen = BoundsPen(self.glyphs)
            self.glyphs[self.glyph_name(char)].draw(pen)
            if pen.bounds is None:
                raise FontError("%s draws nothing for U+%04X" % (self.name, ord(char)))
            self._bounds[char] = pen.bounds
        return self._bounds[char]

    def draw(self, context, char, x, y, scale):
        """Adds the outline of char with its origin at pixel (x, y) to the path."""
        self.glyphs[self.glyph_name(char)].draw(_CairoPen(self.glyphs, context, x, y, scale))
