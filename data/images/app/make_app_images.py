#!/usr/bin/python3
"""Draws the application's artwork into PNG files beside this script (run by hand after
a change; the PNG files are committed and converted at build time).

    python3 make_app_images.py

The slider track and the two toggle images are fully opaque: they are drawn with the
colour key on, and a transparent pixel there would show what lies below. Opaque white
is drawn as (255, 255, 254) so that it never meets the key. The dial faces are drawn
for the places the Home screen gives them: they cover the black box it erases under
each face, with the Home background in the box's corners."""
import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WHITE = (255, 255, 254, 255)
NAVY = (24, 48, 96, 255)
STEEL = (82, 82, 82, 255)


def font(size):
    return ImageFont.truetype(FONT, size)


def save(img, name):
    img.save(os.path.join(HERE, name + ".png"))


def background(title, subtitle):
    img = Image.new("RGBA", (800, 480), WHITE)
    d = ImageDraw.Draw(img)
    for y in range(480):
        g = 236 - y // 24
        d.line([(0, y), (799, y)], fill=(g, g, min(255, g + 8), 255))
    d.rectangle([0, 0, 799, 30], fill=NAVY)
    d.text((12, 5), title, font=font(16), fill=WHITE)
    d.text((788, 8), subtitle, font=font(12), fill=(200, 210, 230, 255), anchor="ra")
    d.rectangle([0, 462, 799, 479], fill=NAVY)
    return img


def button(size, text, pressed, radius=8):
    w, h = size
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    face = (40, 80, 150, 255) if not pressed else (20, 40, 90, 255)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=radius, fill=face, outline=(10, 20, 50, 255), width=2)
    if not pressed:
        d.line([(radius, 3), (w - radius, 3)], fill=(120, 160, 220, 255), width=1)
    d.text((w // 2 + (1 if pressed else 0), h // 2 + (1 if pressed else 0)), text, font=font(15),
           fill=WHITE, anchor="mm")
    return img


# Where the Home screen draws the dial faces: the centre of each dial, and the half
# side of the black box that the screen erases under the face on every pass (centre
# plus or minus that many pixels). The face is drawn centred: its pixel (size // 2,
# size // 2) lies on the dial's centre.
DIAL_LARGE = (200, 89, [(150, 300), (650, 300)])
DIAL_SMALL = (120, 54, [(330, 175), (470, 175)])
DIAL_SUBSAMPLES = 4


def dial(home, size, half, centres):
    """A round dial that covers its whole erase box: the disc fills the box from edge to
    edge, the box's corners carry the Home background that lies under them (the same for
    every dial of this size), and the image is transparent outside the box, so nothing
    around the box changes and no black corner of the erase shows."""
    x0, y0 = centres[0][0] - size // 2, centres[0][1] - size // 2
    lo, hi = size // 2 - half, size // 2 + half
    under = home.crop((x0, y0, x0 + size, y0 + size))
    for cx, cy in centres[1:]:
        other = home.crop((cx - size // 2, cy - size // 2, cx - size // 2 + size, cy - size // 2 + size))
        box = (lo, lo, hi + 1, hi + 1)
        assert list(other.crop(box).getdata()) == list(under.crop(box).getdata()), \
            "dials of one face must sit on the same background"
    centre = size // 2 + 0.5
    radius = half + 0.5
    rim = max(1.5, radius / 45.0)
    guide = radius * 2.0 / 3.0

    def colour(px, py, back):
        dx, dy = px - centre, py - centre
        d = math.hypot(dx, dy)
        if d > radius:
            return back
        if d > radius - rim:
            # a metal rim, lit from the top left
            light = 0.5 - 0.5 * (dx + dy) / (math.sqrt(2.0) * max(d, 1e-6))
            return tuple(int(a + (b - a) * light) for a, b in zip((92, 96, 106), (206, 210, 220)))
        if d > radius - rim - 1.0:
            return (14, 14, 18)
        if abs(d - guide) < 0.5:
            return (54, 54, 62)
        return (24, 24, 28)

    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    n = DIAL_SUBSAMPLES
    for y in range(lo, hi + 1):
        for x in range(lo, hi + 1):
            back = under.getpixel((x, y))[:3]
            acc = [0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = colour(x + (sx + 0.5) / n, y + (sy + 0.5) / n, back)
                    acc = [a + b for a, b in zip(acc, c)]
            img.putpixel((x, y), tuple(int(round(a / (n * n))) for a in acc) + (255,))
    return img


def slider_track():
    img = Image.new("RGBA", (175, 35), (200, 204, 212, 255))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 174, 34], outline=STEEL, width=1)
    d.rounded_rectangle([10, 14, 164, 20], radius=3, fill=(90, 96, 110, 255))
    for i in range(11):
        x = 17 + i * 14
        d.line([(x, 25), (x, 30)], fill=STEEL)
    return img


def slider_knob():
    img = Image.new("RGBA", (33, 33), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([0, 0, 32, 32], fill=(200, 30, 30, 255), outline=(90, 10, 10, 255), width=2)
    d.ellipse([9, 9, 23, 23], fill=(235, 110, 110, 255))
    return img


def toggle(on):
    img = Image.new("RGBA", (70, 35), (180, 184, 190, 255))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 69, 34], outline=STEEL, width=1)
    if on:
        d.rectangle([2, 2, 44, 32], fill=(30, 150, 60, 255))
        d.text((23, 17), "On", font=font(14), fill=WHITE, anchor="mm")
        d.rectangle([47, 4, 66, 30], fill=(235, 235, 235, 255), outline=STEEL)
    else:
        d.rectangle([25, 2, 67, 32], fill=(150, 40, 40, 255))
        d.text((46, 17), "Off", font=font(14), fill=WHITE, anchor="mm")
        d.rectangle([3, 4, 22, 30], fill=(235, 235, 235, 255), outline=STEEL)
    return img


def recalibrate():
    img = Image.new("RGBA", (64, 44), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 63, 43], radius=6, fill=(40, 80, 150, 255), outline=(10, 20, 50, 255), width=2)
    d.line([(32, 8), (32, 36)], fill=WHITE, width=2)
    d.line([(18, 22), (46, 22)], fill=WHITE, width=2)
    d.ellipse([24, 14, 40, 30], outline=WHITE, width=2)
    return img


def main():
    home = background("KorvexOne", "Customer Demo")
    save(home, "home_background")
    save(background("KorvexOne  -  Settings", "Customer Demo"), "settings_background")
    save(button((110, 34), "Settings", False), "settings_button")
    save(button((110, 34), "Settings", True), "settings_button_pressed")
    save(button((81, 34), "<<", False), "back_button")
    save(button((81, 34), "<<", True), "back_button_pressed")
    save(dial(home, *DIAL_LARGE), "dial_large")
    save(dial(home, *DIAL_SMALL), "dial_small")
    save(slider_track(), "slider_track")
    save(slider_knob(), "slider_knob")
    save(toggle(True), "toggle_on")
    save(toggle(False), "toggle_off")
    save(recalibrate(), "recalibrate_button")


if __name__ == "__main__":
    main()
