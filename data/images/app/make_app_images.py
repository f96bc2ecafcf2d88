#!/usr/bin/python3
"""Draws the application's artwork into PNG files beside this script (run by hand after
a change; the PNG files are committed and converted at build time).

    python3 make_app_images.py

The slider track and the two toggle images are fully opaque: they are drawn with the
colour key on, and a transparent pixel there would show what lies below. Opaque white
is drawn as (255, 255, 254) so that it never meets the key."""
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


def dial(size):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse([0, 0, size - 1, size - 1], fill=(60, 60, 64, 255))
    d.ellipse([4, 4, size - 5, size - 5], fill=(24, 24, 28, 255))
    d.ellipse([size // 2 - size // 3, size // 2 - size // 3, size // 2 + size // 3, size // 2 + size // 3],
              outline=(44, 44, 52, 255), width=1)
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
    save(background("KorvexOne", "Customer Demo"), "home_background")
    save(background("KorvexOne  -  Settings", "Customer Demo"), "settings_background")
    save(button((110, 34), "Settings", False), "settings_button")
    save(button((110, 34), "Settings", True), "settings_button_pressed")
    save(button((81, 34), "<<", False), "back_button")
    save(button((81, 34), "<<", True), "back_button_pressed")
    save(dial(200), "dial_large")
    save(dial(120), "dial_small")
    save(slider_track(), "slider_track")
    save(slider_knob(), "slider_knob")
    save(toggle(True), "toggle_on")
    save(toggle(False), "toggle_off")
    save(recalibrate(), "recalibrate_button")


if __name__ == "__main__":
    main()
