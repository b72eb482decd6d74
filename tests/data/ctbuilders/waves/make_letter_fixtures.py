#!/usr/bin/python3
# Draws a ring with serif labels, among them an "NH" whose N and H touch
# (kerned tight, as some typesetters do), and writes it as a bilevel PBM
# beside this script.
# Needs Pillow and the Liberation Serif font.
import math
import os

from PIL import Image, ImageDraw, ImageFont

FONT = '/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf'


def word(draw, font, x, y, text, kern):
    for ch in text:
        draw.text((x, y), ch, font=font, fill=0)
        x += font.getlength(ch) + kern


def main():
    font = ImageFont.truetype(FONT, 32)
    image = Image.new('L', (420, 260), 255)
    draw = ImageDraw.Draw(image)
    cx, cy, r = 150, 130, 45
    corners = [(cx + r * math.cos(math.radians(90 + 60 * k)), cy + r * math.sin(math.radians(90 + 60 * k)))
               for k in range(6)]
    for k in range(6):
        draw.line([corners[k], corners[(k + 1) % 6]], fill=0, width=2)

    def bond(start, angle):
        end = (start[0] + 45 * math.cos(math.radians(angle)), start[1] + 45 * math.sin(math.radians(angle)))
        draw.line([start, end], fill=0, width=2)
        return end

    end = bond(corners[5], -30)
    word(draw, font, end[0] + 2, end[1] - 20, 'NH', -3)
    end = bond(corners[1], 150)
    word(draw, font, end[0] - 60, end[1] - 8, 'CH', 0)
    end = bond(corners[0], 90)
    word(draw, font, end[0] - 10, end[1] + 1, 'OMs', -3)
    image = image.point(lambda v: 0 if v < 128 else 255).convert('1')
    image.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'serif-nh-touching.pbm'))


if __name__ == '__main__':
    main()
