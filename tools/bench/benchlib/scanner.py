"""Degradations as scanners, faxes and phones make them, each drawn per
image from a seed: a slight turn, blur, JPEG, salt-and-pepper specks,
halving and quartering, grey paper, uneven lighting, thickened and thinned
strokes. ImageMagick does the work; the same name gives the same bytes."""

import math
import random

# In the order a page meets them: the strokes as printed, the page laid
# on the glass and turned, sampled, blurred, lit, speckled, compressed.
STEPS = ("thicken", "thin", "turn", "halve", "quarter", "blur", "grey-paper", "uneven-light", "salt-pepper", "jpeg")

# Steps that move or grow the ink: the truth's masks go through them too.
GEOMETRIC = ("thicken", "thin", "turn", "halve", "quarter")

JPEG_QUALITIES = (30, 45, 60, 75, 90)


def parameters(steps, seed):
    """The degradation of one image: {step: value}, drawn from the seed."""
    chosen = random.Random(seed * 7919 + 17)
    values = {}
    for step in steps:
        if step == "turn":
            values[step] = round(chosen.choice((-1, 1)) * chosen.uniform(0.3, 2.0), 2)
        elif step == "blur":
            values[step] = round(chosen.uniform(0.5, 1.0), 2)
        elif step == "jpeg":
            values[step] = chosen.choice(JPEG_QUALITIES)
        elif step == "salt-pepper":
            values[step] = round(chosen.uniform(0.002, 0.008), 4)
        elif step == "grey-paper":
            # Paper level, ink level.
            values[step] = [chosen.randint(170, 215), chosen.randint(25, 70)]
        elif step == "uneven-light":
            # Direction of the fall-off in degrees, the light left at its far end.
            values[step] = [chosen.randint(0, 359), round(chosen.uniform(0.55, 0.75), 2)]
        elif step in ("thicken", "thin", "halve", "quarter"):
            values[step] = True
        else:
            raise ValueError("unknown scanner step %s" % step)
    return values


def margin(values, width, height):
    """White added around a turned drawing so that its corners stay on the page."""
    if "turn" not in values:
        return 0
    return int(math.ceil(math.sin(math.radians(abs(values["turn"]))) * max(width, height) / 2)) + 2


def scale(values):
    return (0.5 if "halve" in values else 1.0) * (0.25 if "quarter" in values else 1.0)


def geometric_arguments(values, width, height):
    """convert arguments that move and grow the ink of a grey picture."""
    arguments = []
    # Half a pixel on or off each side: at twice the size, one.
    for step, operation in (("thicken", "Erode"), ("thin", "Dilate")):
        if step in values:
            arguments += ["-filter", "Triangle", "-resize", "200%", "-morphology", operation, "Diamond:1",
                          "-filter", "Box", "-resize", "50%"]
    if "turn" in values:
        extra = margin(values, width, height)
        arguments += ["-bordercolor", "white", "-border", str(extra),
                      "-virtual-pixel", "white", "-interpolate", "Bilinear",
                      "-distort", "SRT", str(values["turn"])]
    factor = scale(values)
    if factor != 1.0:
        # A scanner's sensor averages the light over each of its cells.
        arguments += ["-filter", "Box", "-resize", "%g%%" % (factor * 100)]
    return arguments


def photometric_arguments(values, seed, width, height):
    """convert arguments for what the optics, the paper and the coding add,
    on a picture of width x height (after the geometric steps)."""
    arguments = []
    if "blur" in values:
        arguments += ["-blur", "0x%g" % values["blur"]]
    if "grey-paper" in values:
        paper, ink = values["grey-paper"]
        arguments += ["+level", "%g%%,%g%%" % (ink / 2.55, paper / 2.55)]
    if "uneven-light" in values:
        angle, far = values["uneven-light"]
        dx = math.cos(math.radians(angle)) * width / 2
        dy = math.sin(math.radians(angle)) * height / 2
        x0, y0 = width / 2 - dx, height / 2 - dy
        x1, y1 = width / 2 + dx, height / 2 + dy
        arguments += ["(", "+clone", "-sparse-color", "Barycentric",
                      "%.1f,%.1f gray(100%%) %.1f,%.1f gray(%g%%)" % (x0, y0, x1, y1, far * 100),
                      "-colorspace", "Gray", ")", "-compose", "Multiply", "-composite"]
    if "salt-pepper" in values:
        density = values["salt-pepper"]
        # Dark and light specks of one pixel, and dark ones of two by two.
        arguments += ["-seed", str(seed + 3), "(", "+clone", "-fill", "white", "-colorize", "100",
                      "-attenuate", "%g" % (density * 10), "+noise", "Impulse", "-colorspace", "Gray", ")",
                      "-compose", "Darken", "-composite",
                      "(", "+clone", "-fill", "black", "-colorize", "100",
                      "-attenuate", "%g" % (density * 5), "+noise", "Impulse", "-colorspace", "Gray", ")",
                      "-compose", "Lighten", "-composite",
                      "(", "+clone", "-fill", "white", "-colorize", "100", "-sample", "50%",
                      "-attenuate", "%g" % (density * 3), "+noise", "Impulse", "-colorspace", "Gray",
                      "-sample", "%dx%d!" % (width, height), ")",
                      "-compose", "Darken", "-composite"]
    return arguments


def point(values, width, height, x, y):
    """Where a point of the clean drawing (width x height) lands in the
    degraded picture: turned about the centre of the bordered page, then
    scaled."""
    if "turn" in values:
        extra = margin(values, width, height)
        x, y = x + extra, y + extra
        cx, cy = (width + 2 * extra) / 2.0, (height + 2 * extra) / 2.0
        angle = math.radians(values["turn"])
        dx, dy = x - cx, y - cy
        x, y = cx + dx * math.cos(angle) - dy * math.sin(angle), cy + dx * math.sin(angle) + dy * math.cos(angle)
    factor = scale(values)
    return x * factor, y * factor


def size(values, width, height):
    extra = margin(values, width, height)
    factor = scale(values)
    return (int(round((width + 2 * extra) * factor)) or 1, int(round((height + 2 * extra) * factor)) or 1)
