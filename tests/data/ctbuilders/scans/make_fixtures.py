#!/usr/bin/python3
# Draws methyl benzoate as scanned catalogue drawings show it. Writes beside
# this script, bilevel:
#   methyl-stroke.png  the methyl off the ester O a short stroke standing
#                      apart from the O, a hair on its edge;
#   margin-stripe.png  a column of specks down the picture's left edge.
# Needs Pillow and the Liberation Sans font.
import math
import os

from PIL import Image, ImageDraw, ImageFont

FONT = '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf'
WIDTH = 8
HERE = os.path.dirname(os.path.abspath(__file__))


def drawing(kind):
    font = ImageFont.truetype(FONT, 60)
    image = Image.new("L", (760, 420), 255)
    draw = ImageDraw.Draw(image)
    cx, cy, r = 110, 270, 85
    corners = [(cx + r * math.cos(math.radians(30 + 60 * k)), cy + r * math.sin(math.radians(30 + 60 * k)))
               for k in range(6)]
    for k in range(6):
        draw.line([corners[k], corners[(k + 1) % 6]], fill=0, width=WIDTH)
    for k in (1, 3, 5):
        a, b = corners[k], corners[(k + 1) % 6]
        pull = lambda p: (cx + (p[0] - cx) * 0.76, cy + (p[1] - cy) * 0.76)
        pa, pb = pull(a), pull(b)
        # Inner lines a little shorter than the ring's sides.
        draw.line([(pa[0] + (pb[0] - pa[0]) * 0.1, pa[1] + (pb[1] - pa[1]) * 0.1),
                   (pa[0] + (pb[0] - pa[0]) * 0.9, pa[1] + (pb[1] - pa[1]) * 0.9)], fill=0, width=WIDTH)
    # Ring corner 0 (lower right) ... the carbonyl carbon up and right.
    start = corners[5]
    carbon = (start[0] + 74, start[1] - 42)
    draw.line([start, carbon], fill=0, width=WIDTH)
    # C=O up.
    for off in (-7, 7):
        draw.line([(carbon[0] + off, carbon[1]), (carbon[0] + off, carbon[1] - 78)], fill=0, width=WIDTH)
    draw.text((carbon[0] - 21, carbon[1] - 148), 'O', font=font, fill=0)
    # C-O down and right to the ester O.
    ester = (carbon[0] + 74, carbon[1] + 42)
    draw.line([carbon, ester], fill=0, width=WIDTH)
    draw.text((ester[0] + 2, ester[1] - 10), 'O', font=font, fill=0)
    # The methyl stroke, up and right from the O, apart from it.
    m0 = (ester[0] + 54, ester[1] + 4)
    m1 = (m0[0] + 34, m0[1] - 31)
    draw.line([m0, m1], fill=0, width=WIDTH)
    if kind == 'methyl-stroke':
        draw.line([(m0[0] + 20, m0[1] - 21), (m0[0] + 18, m0[1] - 25)], fill=0, width=2)
    if kind == 'margin-stripe':
        for k in range(40):
            x = 0 if k % 2 == 0 else 3
            y = 200 + 3 * k
            draw.rectangle([x, y, x + 2, y + 1], fill=0)
    image = image.point(lambda v: 0 if v < 128 else 255).convert('1')
    image.save(os.path.join(HERE, kind + '.png'))


def main():
    for kind in ('methyl-stroke', 'margin-stripe'):
        drawing(kind)


if __name__ == '__main__':
    main()
