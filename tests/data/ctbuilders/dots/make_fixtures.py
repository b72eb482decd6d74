#!/usr/bin/python3
# Draws phenylboronic acid as catalogue drawings do: the bond from B to its
# upper OH is so short between the two labels that it is a single dot, the
# bond to the lower OH a short stroke. Writes boronic-dot.png beside this
# script, bilevel. Needs Pillow and the Liberation Sans font.
import math
import os

from PIL import Image, ImageDraw, ImageFont

FONT = '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf'
WIDTH = 8


def main():
    font = ImageFont.truetype(FONT, 66)
    image = Image.new('L', (560, 400), 255)
    draw = ImageDraw.Draw(image)
    cx, cy, r = 140, 220, 80
    corners = [(cx + r * math.cos(math.radians(30 + 60 * k)), cy + r * math.sin(math.radians(30 + 60 * k)))
               for k in range(6)]
    for k in range(6):
        draw.line([corners[k], corners[(k + 1) % 6]], fill=0, width=WIDTH)
    # Inner lines of the three double bonds.
    for k in (0, 2, 4):
        a, b = corners[k], corners[(k + 1) % 6]
        pull = lambda p, t: (cx + (p[0] - cx) * 0.78, cy + (p[1] - cy) * 0.78)
        draw.line([pull(a, 0), pull(b, 0)], fill=0, width=WIDTH)
    # The bond to B from the upper right corner, and the labels.
    start = corners[5]
    end = (start[0] + 70, start[1] + 20)
    draw.line([start, end], fill=0, width=WIDTH)
    bx, by = end[0] + 4, end[1] - 38
    draw.text((bx, by), 'B', font=font, fill=0)
    # Upper OH up and right of B, one dot in the gap between their corners.
    draw.text((bx + 76, by - 58), 'OH', font=font, fill=0)
    dot = (bx + 62, by + 12)
    draw.ellipse([dot[0] - 5, dot[1] - 5, dot[0] + 5, dot[1] + 5], fill=0)
    # Lower OH below B, a short stroke between them.
    draw.line([(bx + 26, by + 66), (bx + 29, by + 86)], fill=0, width=WIDTH)
    draw.text((bx + 14, by + 88), 'OH', font=font, fill=0)
    image = image.point(lambda v: 0 if v < 128 else 255).convert('1')
    image.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'boronic-dot.png'))


if __name__ == '__main__':
    main()
