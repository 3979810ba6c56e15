#!/usr/bin/env python3
"""Draws the PNG images of Stompdeck.

Writes, into Resources/images/ beside this script:
  StompdeckLogo_big.png                      537 x 118  (splash screen, title bar)
  GeneralButton.png, PatternButton.png,
  UpdateButton.png, BackButton.png           280 x 320  (device page menu)
  Clicked*Button.png (four of them)          280 x 320  (menu, pressed/selected)
  KnobBG.png                                 108 x 108  (rotary knob face)
  KnobPointer.png                            109 x 108  (rotary knob pointer)
and into Resources/icons/hicolor/<size>x<size>/apps/ the application icon
stompdeck.png at 16 to 512 pixels (installed for the desktop's menus),
and the model pictures devices/<model>/intro.png (600 x 400) of the
shipped device descriptions.

Every image is drawn at four times its size and reduced with a Lanczos
filter, so edges are smooth. Nothing random is used: running the script
twice gives identical files. Needs Pillow (Debian: python3-pil) and the
DejaVu fonts (Debian: fonts-dejavu-core).

Usage:  python3 Resources/generate_images.py
"""

import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES_DIR = os.path.join(HERE, "images")
DEVICES_DIR = os.path.join(os.path.dirname(HERE), "devices")

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
FONT_REGULAR = os.path.join(FONT_DIR, "DejaVuSans.ttf")
FONT_CONDENSED_BOLD = os.path.join(FONT_DIR, "DejaVuSansCondensed-Bold.ttf")

# The application's colours.
AMBER = (255, 182, 8)
AMBER_LIGHT = (255, 169, 24)
TEXT = (240, 240, 240)
DARK1 = (23, 23, 23)
DARK2 = (35, 35, 35)
DARK3 = (45, 45, 45)
DIVIDER = (64, 64, 64)


# ---------------------------------------------------------------------------
# Drawing helpers. Coordinates given to these helpers are in final pixels;
# they are multiplied by SS here.
# ---------------------------------------------------------------------------

def s(v):
    """Scales a length or a coordinate to the supersampled canvas."""
    return v * SS


def sw(v):
    """A stroke width or corner radius on the supersampled canvas."""
    return max(1, int(round(v * SS)))


def sbox(x0, y0, x1, y1):
    return [s(x0), s(y0), s(x1), s(y1)]


def font(path, size):
    return ImageFont.truetype(path, int(round(s(size))))


def rgba(colour, alpha=255):
    if len(colour) == 4:
        return colour
    return (colour[0], colour[1], colour[2], alpha)


def new_canvas(w, h):
    return Image.new("RGBA", (s(w), s(h)), (0, 0, 0, 0))


def new_mask(w, h):
    return Image.new("L", (s(w), s(h)), 0)


def finish(canvas, w, h, path):
    """Reduces the supersampled canvas to w x h and writes an RGBA PNG."""
    out = canvas.resize((w, h), Image.LANCZOS)
    if out.mode != "RGBA":
        out = out.convert("RGBA")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    out.save(path, "PNG", optimize=True)
    print("wrote %s (%dx%d)" % (os.path.relpath(path, os.path.dirname(HERE)), w, h))


def lut_colour(mask, stops):
    """Maps an L image (0..255) through colour stops [(t, colour), ...]."""
    stops = [(t, rgba(c)) for t, c in stops]
    luts = [[], [], [], []]
    for i in range(256):
        t = i / 255.0
        if t <= stops[0][0]:
            c = stops[0][1]
        elif t >= stops[-1][0]:
            c = stops[-1][1]
        else:
            for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
                if t0 <= t <= t1:
                    f = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
                    c = tuple(c0[k] + (c1[k] - c0[k]) * f for k in range(4))
                    break
        for k in range(4):
            luts[k].append(int(round(c[k])))
    return Image.merge("RGBA", [mask.point(lut) for lut in luts])


def linear_gradient(w, h, stops, vertical=True):
    """An image of w x h supersampled pixels holding a linear gradient."""
    base = Image.linear_gradient("L")  # black at top, white at bottom
    if not vertical:
        base = base.transpose(Image.ROTATE_90).transpose(Image.FLIP_LEFT_RIGHT)
    return lut_colour(base.resize((max(1, w), max(1, h)), Image.BICUBIC), stops)


def radial_gradient(w, h, cx, cy, radius, stops):
    """A radial gradient over w x h supersampled pixels, centre (cx, cy),
    reaching the last stop at `radius` (all in supersampled pixels)."""
    step = 4
    lw, lh = max(1, w // step), max(1, h // step)
    data = []
    for y in range(lh):
        py = (y + 0.5) * step
        for x in range(lw):
            px = (x + 0.5) * step
            d = math.hypot(px - cx, py - cy) / radius
            data.append(min(255, int(d * 255)))
    small = Image.new("L", (lw, lh))
    small.putdata(data)
    return lut_colour(small.resize((w, h), Image.BICUBIC), stops)


def composite_fill(canvas, fill, mask, offset=(0, 0)):
    """Lays `fill` (RGBA) over the canvas at `offset`, cut by `mask`
    (an L image the size of `fill`)."""
    layer = fill.copy()
    alpha = layer.getchannel("A")
    layer.putalpha(ImageChops.multiply(alpha, mask))
    canvas.alpha_composite(layer, dest=(int(offset[0]), int(offset[1])))


def radial_fill(canvas, mask, cx, cy, radius, stops):
    """Fills the shape of `mask` (canvas-sized L image) with a radial
    gradient centred on (cx, cy) (supersampled pixels); only the shape's
    bounding box is computed."""
    box = mask.getbbox()
    if box is None:
        return
    x0, y0, x1, y1 = box
    fill = radial_gradient(x1 - x0, y1 - y0, cx - x0, cy - y0, radius, stops)
    composite_fill(canvas, fill, mask.crop(box), offset=(x0, y0))


def layer_draw(canvas, fn):
    """Draws with fn(draw) on a transparent layer and blends it over."""
    layer = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    fn(ImageDraw.Draw(layer))
    canvas.alpha_composite(layer)


def shadow(canvas, mask, dx, dy, blur, opacity, colour=(0, 0, 0)):
    """Drops a soft shadow of `mask` (canvas-sized L image), moved right by
    dx and down by dy (both at least 0)."""
    m = mask.filter(ImageFilter.GaussianBlur(s(blur)))
    m = m.point(lambda v: int(v * opacity))
    layer = Image.new("RGBA", canvas.size, rgba(colour, 0))
    layer.putalpha(m)
    canvas.alpha_composite(layer, dest=(int(s(dx)), int(s(dy))))


def glow(canvas, mask, blur, opacity, colour):
    m = mask.filter(ImageFilter.GaussianBlur(s(blur)))
    m = m.point(lambda v: int(v * opacity))
    layer = Image.new("RGBA", canvas.size, rgba(colour, 0))
    layer.putalpha(m)
    canvas.alpha_composite(layer)


def circle_box(cx, cy, r):
    return sbox(cx - r, cy - r, cx + r, cy + r)


def polar(cx, cy, r, deg):
    """Point at angle `deg` (0 = twelve o'clock, clockwise), in final pixels."""
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def thick_line(draw, p0, p1, width, fill):
    """A line with round ends (final-pixel coordinates)."""
    draw.line([s(p0[0]), s(p0[1]), s(p1[0]), s(p1[1])], fill=fill, width=int(s(width)))
    r = width / 2.0
    for p in (p0, p1):
        draw.ellipse(circle_box(p[0], p[1], r), fill=fill)


def text_centre(draw, xy, text, fnt, fill, tracking=0.0):
    """Draws text centred on xy (final pixels); tracking adds space between
    letters (final pixels)."""
    if tracking == 0.0:
        draw.text((s(xy[0]), s(xy[1])), text, font=fnt, fill=fill, anchor="mm")
        return
    widths = [fnt.getlength(ch) for ch in text]
    total = sum(widths) + s(tracking) * (len(text) - 1)
    x = s(xy[0]) - total / 2.0
    for ch, w in zip(text, widths):
        draw.text((x, s(xy[1])), ch, font=fnt, fill=fill, anchor="lm")
        x += w + s(tracking)


# ---------------------------------------------------------------------------
# Logo
# ---------------------------------------------------------------------------

def pedal_glyph(draw, x, y, w, h, colour):
    """A small stomp-box outline: enclosure, two knobs, lamp, foot-switch."""
    stroke = 6
    draw.rounded_rectangle(sbox(x + stroke / 2, y + stroke / 2, x + w - stroke / 2, y + h - stroke / 2),
                           radius=sw(14), outline=colour, width=sw(stroke))
    for kx in (x + w * 0.32, x + w * 0.68):
        draw.ellipse(circle_box(kx, y + h * 0.27, 9), fill=colour)
    draw.ellipse(circle_box(x + w / 2, y + h * 0.49, 4), fill=colour)
    draw.ellipse(circle_box(x + w / 2, y + h * 0.74, 14), outline=colour, width=sw(4.5))
    draw.ellipse(circle_box(x + w / 2, y + h * 0.74, 6), fill=colour)


def make_logo():
    W, H = 537, 118
    canvas = new_canvas(W, H)

    # Glyph and word share one amber gradient.
    mask = new_mask(W, H)
    d = ImageDraw.Draw(mask)
    pedal_glyph(d, 6, 10, 80, 98, 255)

    left = 104
    avail = W - left - 10
    probe = ImageFont.truetype(FONT_BOLD, 100)
    width100 = probe.getlength("Stompdeck")
    size = min(100.0 * avail / width100, 74.0)
    fnt = font(FONT_BOLD, size)
    _, asc_top, _, desc_bottom = fnt.getbbox("Stompdeck", anchor="ls")
    baseline = s(H / 2.0) - (asc_top + desc_bottom) / 2.0
    d.text((s(left), baseline), "Stompdeck", font=fnt, fill=255, anchor="ls")

    fill = linear_gradient(s(W), s(H), [(0.0, (255, 204, 72)), (0.5, AMBER), (1.0, (236, 150, 0))])
    glow(canvas, mask, 3, 0.35, AMBER)
    composite_fill(canvas, fill, mask)
    finish(canvas, W, H, os.path.join(IMAGES_DIR, "StompdeckLogo_big.png"))


ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
ICONS_DIR = os.path.join(HERE, "icons", "hicolor")


def make_icon(size):
    """The application icon: the logo's pedal glyph on a dark rounded square."""
    # Drawn on a 128-unit grid and scaled, so every size has the same proportions.
    unit = size / 128.0
    canvas = new_canvas(size, size)
    d = ImageDraw.Draw(canvas)
    d.rounded_rectangle(sbox(4 * unit, 4 * unit, 124 * unit, 124 * unit), radius=sw(24 * unit),
                        fill=rgba(DARK2), outline=rgba(AMBER), width=max(1, sw(4 * unit)))
    mask = new_mask(size, size)
    m = ImageDraw.Draw(mask)
    glyph_w, glyph_h = 80, 98
    scale = 0.8 * unit
    m.rounded_rectangle(sbox((64 - glyph_w * scale / unit / 2) * unit, (64 - glyph_h * scale / unit / 2) * unit,
                             (64 + glyph_w * scale / unit / 2) * unit, (64 + glyph_h * scale / unit / 2) * unit),
                        radius=sw(14 * scale), outline=255, width=max(1, sw(7 * scale)))
    top = 64 * unit - glyph_h * scale / 2
    for kx in (0.32, 0.68):
        m.ellipse(circle_box(64 * unit + (kx - 0.5) * glyph_w * scale, top + glyph_h * scale * 0.27, 10 * scale), fill=255)
    m.ellipse(circle_box(64 * unit, top + glyph_h * scale * 0.74, 15 * scale), fill=255)
    fill = linear_gradient(s(size), s(size), [(0.0, (255, 204, 72)), (0.5, AMBER), (1.0, (236, 150, 0))])
    composite_fill(canvas, fill, mask)
    folder = os.path.join(ICONS_DIR, "%dx%d" % (size, size), "apps")
    finish(canvas, size, size, os.path.join(folder, "stompdeck.png"))


# ---------------------------------------------------------------------------
# Menu buttons
# ---------------------------------------------------------------------------

BTN_W, BTN_H = 280, 320
ICON_CX, ICON_CY = 140, 122


def icon_general(draw, colour, hole):
    """Three slider tracks with their handles."""
    cx, cy = ICON_CX, ICON_CY
    for dy, knob in ((-36, -18), (0, 24), (36, -2)):
        thick_line(draw, (cx - 52, cy + dy), (cx + 52, cy + dy), 8, colour)
        draw.ellipse(circle_box(cx + knob, cy + dy, 15), fill=colour)
        draw.ellipse(circle_box(cx + knob, cy + dy, 7), fill=hole)


def icon_pattern(draw, colour, hole):
    """A small step grid, some steps lit."""
    cell, gap = 22, 8
    cols, rows = 4, 3
    total_w = cols * cell + (cols - 1) * gap
    total_h = rows * cell + (rows - 1) * gap
    x0 = ICON_CX - total_w / 2.0
    y0 = ICON_CY - total_h / 2.0
    lit = {(0, 0), (2, 0), (1, 1), (3, 1), (0, 2), (1, 2), (3, 2)}
    for r in range(rows):
        for c in range(cols):
            x = x0 + c * (cell + gap)
            y = y0 + r * (cell + gap)
            if (c, r) in lit:
                draw.rounded_rectangle(sbox(x, y, x + cell, y + cell), radius=sw(4), fill=colour)
            else:
                draw.rounded_rectangle(sbox(x, y, x + cell, y + cell), radius=sw(4), outline=colour, width=sw(4))


def arrow_head(draw, tip, direction_deg, length, half_width, colour):
    """A filled triangular arrow head whose tip is at `tip`, pointing along
    `direction_deg` (0 = up, clockwise)."""
    back = polar(tip[0], tip[1], -length, direction_deg)
    left = polar(back[0], back[1], half_width, direction_deg - 90)
    right = polar(back[0], back[1], half_width, direction_deg + 90)
    draw.polygon([(s(tip[0]), s(tip[1])), (s(left[0]), s(left[1])), (s(right[0]), s(right[1]))], fill=colour)


def arc_line(draw, cx, cy, r, start_deg, end_deg, width, colour):
    """An arc between two clock angles (0 = twelve o'clock, clockwise) with
    round ends."""
    # Pillow measures angles from three o'clock, clockwise.
    draw.arc(circle_box(cx, cy, r), start=start_deg - 90, end=end_deg - 90, fill=colour, width=int(s(width)))
    for a in (start_deg, end_deg):
        px, py = polar(cx, cy, r - width / 2.0, a)
        draw.ellipse(circle_box(px, py, width / 2.0), fill=colour)


def icon_update(draw, colour, hole):
    """Two circular arrows chasing each other, a chip-like square inside."""
    cx, cy, r = ICON_CX, ICON_CY, 50
    w = 9
    arc_line(draw, cx, cy, r + w / 2.0, 20, 150, w, colour)
    arc_line(draw, cx, cy, r + w / 2.0, 200, 330, w, colour)
    arrow_head(draw, polar(cx, cy, r, 168), 258, 22, 15, colour)
    arrow_head(draw, polar(cx, cy, r, 348), 78, 22, 15, colour)
    # a little chip in the middle
    draw.rounded_rectangle(sbox(cx - 16, cy - 16, cx + 16, cy + 16), radius=sw(4), fill=colour)
    for k in (-8, 0, 8):
        for side in (-1, 1):
            thick_line(draw, (cx + k, cy + side * 19), (cx + k, cy + side * 25), 3, colour)
            thick_line(draw, (cx + side * 19, cy + k), (cx + side * 25, cy + k), 3, colour)


def icon_back(draw, colour, hole):
    """A U-turn arrow pointing left."""
    cx, cy = ICON_CX, ICON_CY
    w = 10
    turn_x, top_y, bottom_y = cx + 18, cy - 30, cy + 36
    rc = (bottom_y - top_y) / 2.0  # centre-line radius of the turn
    # the turn on the right, from the top line round to the bottom line
    arc_line(draw, turn_x, (top_y + bottom_y) / 2.0, rc + w / 2.0, 0, 180, w, colour)
    thick_line(draw, (turn_x, top_y), (cx - 36, top_y), w, colour)
    thick_line(draw, (turn_x, bottom_y), (cx - 40, bottom_y), w, colour)
    arrow_head(draw, (cx - 62, top_y), 270, 32, 22, colour)


ICONS = {
    "General": (icon_general, "GENERAL"),
    "Pattern": (icon_pattern, "PATTERN"),
    "Update": (icon_update, "UPDATE"),
    "Back": (icon_back, "BACK"),
}


def make_button(key, clicked):
    icon_fn, word = ICONS[key]
    canvas = new_canvas(BTN_W, BTN_H)
    inset = 10
    card = new_mask(BTN_W, BTN_H)
    ImageDraw.Draw(card).rounded_rectangle(sbox(inset, inset, BTN_W - inset, BTN_H - inset), radius=sw(26), fill=255)

    shadow(canvas, card, 0, 4, 6, 0.55)
    if clicked:
        body = linear_gradient(s(BTN_W), s(BTN_H), [(0.0, DARK2), (1.0, DARK1)])
    else:
        body = linear_gradient(s(BTN_W), s(BTN_H), [(0.0, DARK3), (1.0, DARK2)])
    composite_fill(canvas, body, card)

    accent = AMBER if clicked else TEXT
    hole = DARK2 if clicked else (40, 40, 40)

    def chrome(d):
        # a soft top highlight and the outline
        d.rounded_rectangle(sbox(inset + 3, inset + 3, BTN_W - inset - 3, BTN_H - inset - 3), radius=sw(23),
                            outline=(255, 255, 255, 14), width=sw(2))
        outline = rgba(AMBER, 150) if clicked else rgba(DIVIDER)
        d.rounded_rectangle(sbox(inset, inset, BTN_W - inset, BTN_H - inset), radius=sw(26),
                            outline=outline, width=sw(4))
    layer_draw(canvas, chrome)

    if clicked:
        # the amber selection bar on the left edge, with a faint glow
        bar = new_mask(BTN_W, BTN_H)
        ImageDraw.Draw(bar).rounded_rectangle(sbox(inset + 8, 70, inset + 18, BTN_H - 70), radius=sw(5), fill=255)
        glow(canvas, bar, 8, 0.6, AMBER)
        composite_fill(canvas, Image.new("RGBA", canvas.size, rgba(AMBER)), bar)

    # icon and word drawn into one mask so they share the colour and glow
    art = new_mask(BTN_W, BTN_H)
    ad = ImageDraw.Draw(art)
    icon_fn(ad, 255, 0)
    text_centre(ad, (BTN_W / 2.0, 238), word, font(FONT_BOLD, 33), 255, tracking=2.5)
    if clicked:
        glow(canvas, art, 10, 0.45, AMBER)
    else:
        shadow(canvas, art, 0, 2, 2, 0.6)
    composite_fill(canvas, Image.new("RGBA", canvas.size, rgba(accent)), art)

    # the icon's holes (slider handles) show the body colour again
    holes = new_mask(BTN_W, BTN_H)
    icon_fn(ImageDraw.Draw(holes), 0, 255)
    composite_fill(canvas, Image.new("RGBA", canvas.size, rgba(hole)), holes)

    # a short divider line under the word
    def underline(d):
        colour = rgba(AMBER, 200) if clicked else rgba(DIVIDER)
        thick_line(d, (BTN_W / 2.0 - 28, 270), (BTN_W / 2.0 + 28, 270), 4, colour)
    layer_draw(canvas, underline)

    name = ("Clicked" if clicked else "") + key + "Button.png"
    finish(canvas, BTN_W, BTN_H, os.path.join(IMAGES_DIR, name))


# ---------------------------------------------------------------------------
# Knob face and pointer
# ---------------------------------------------------------------------------

def draw_knob(canvas, cx, cy, r, ticks=True, pointer_deg=None, pointer_colour=AMBER):
    """A metal knob centred on (cx, cy) with radius r (final pixels).

    With `ticks` the face carries a scale of eleven marks around it (the
    knob body is then smaller). `pointer_deg` draws a pointer line too."""
    body_r = r * 0.82 if ticks else r
    if ticks:
        def scale(d):
            for i in range(11):
                a = -144 + i * 28.8
                big = i in (0, 5, 10)
                p0 = polar(cx, cy, r * (0.88 if big else 0.905), a)
                p1 = polar(cx, cy, r * 0.985, a)
                colour = (150, 150, 150, 255) if big else (105, 105, 105, 255)
                thick_line(d, p0, p1, r * (0.045 if big else 0.035), colour)
        layer_draw(canvas, scale)

    body = new_mask(canvas.size[0] // SS, canvas.size[1] // SS)
    ImageDraw.Draw(body).ellipse(circle_box(cx, cy, body_r), fill=255)
    shadow(canvas, body, 0, body_r * 0.04, body_r * 0.08, 0.8)

    # knurled skirt
    radial_fill(canvas, body, s(cx), s(cy - body_r * 0.3), s(body_r * 1.3),
                [(0.0, (70, 70, 70)), (1.0, (20, 20, 20))])

    def ridges(d):
        n = 60
        for i in range(n):
            a = i * 360.0 / n
            p0 = polar(cx, cy, body_r * 0.84, a)
            p1 = polar(cx, cy, body_r * 0.995, a)
            shade = 0.5 + 0.5 * math.cos(math.radians(a + 45))  # lit from the top left
            colour = (int(18 + 40 * shade),) * 3 + (200,)
            d.line([s(p0[0]), s(p0[1]), s(p1[0]), s(p1[1])], fill=colour, width=max(1, int(s(body_r * 0.03))))
    layer_draw(canvas, ridges)

    # the cap: brushed, lit from the top left
    cap_r = body_r * 0.8
    cap = new_mask(canvas.size[0] // SS, canvas.size[1] // SS)
    ImageDraw.Draw(cap).ellipse(circle_box(cx, cy, cap_r), fill=255)
    shadow(canvas, cap, 0, 0, body_r * 0.05, 0.9)
    radial_fill(canvas, cap, s(cx - cap_r * 0.35), s(cy - cap_r * 0.45), s(cap_r * 1.6),
                [(0.0, (104, 104, 106)), (0.45, (58, 58, 60)), (1.0, (28, 28, 30))])

    def brushed(d):
        k = 1
        rr = cap_r * 0.95
        while rr > cap_r * 0.1:
            alpha = 10 if k % 2 else 18
            d.ellipse(circle_box(cx, cy, rr), outline=(255, 255, 255, alpha), width=max(1, int(s(0.35))))
            rr -= cap_r * 0.06
            k += 1
        # rim: light on the upper left, dark on the lower right
        d.arc(circle_box(cx, cy, cap_r), start=170, end=300, fill=(170, 170, 170, 150), width=int(s(max(0.8, r * 0.02))))
        d.arc(circle_box(cx, cy, cap_r), start=-10, end=120, fill=(0, 0, 0, 140), width=int(s(max(0.8, r * 0.02))))
        d.ellipse(circle_box(cx, cy, body_r), outline=rgba(DIVIDER), width=int(s(max(0.8, r * 0.022))))
    layer_draw(canvas, brushed)

    # a soft highlight spot
    spot = new_mask(canvas.size[0] // SS, canvas.size[1] // SS)
    ImageDraw.Draw(spot).ellipse(sbox(cx - cap_r * 0.62, cy - cap_r * 0.72, cx - cap_r * 0.05, cy - cap_r * 0.3), fill=255)
    glow(canvas, spot, cap_r * 0.12, 0.18, (255, 255, 255))

    if pointer_deg is not None:
        def ptr(d):
            p0 = polar(cx, cy, cap_r * 0.25, pointer_deg)
            p1 = polar(cx, cy, cap_r * 0.9, pointer_deg)
            thick_line(d, p0, p1, max(1.2, r * 0.1), rgba(pointer_colour))
        layer_draw(canvas, ptr)


def make_knob_bg():
    W = H = 108
    canvas = new_canvas(W, H)
    draw_knob(canvas, W / 2.0, H / 2.0, W / 2.0)
    finish(canvas, W, H, os.path.join(IMAGES_DIR, "KnobBG.png"))


def make_knob_pointer():
    W, H = 109, 108
    canvas = new_canvas(W, H)
    cx, cy = W / 2.0, H / 2.0
    # the same proportions as the face: cap radius = 0.82 * 0.8 of the half size
    cap_r = (H / 2.0) * 0.82 * 0.8
    line = new_mask(W, H)
    thick_line(ImageDraw.Draw(line), (cx, cy - cap_r * 0.3), (cx, cy - cap_r * 0.92), 5.5, 255)
    shadow(canvas, line, 0, 1, 1.5, 0.9)
    glow(canvas, line, 2.5, 0.5, AMBER)
    composite_fill(canvas, Image.new("RGBA", canvas.size, rgba(AMBER)), line)
    # a small bright core along the line
    core = new_mask(W, H)
    thick_line(ImageDraw.Draw(core), (cx, cy - cap_r * 0.34), (cx, cy - cap_r * 0.88), 1.6, 255)
    composite_fill(canvas, Image.new("RGBA", canvas.size, (255, 228, 150, 160)), core)
    finish(canvas, W, H, os.path.join(IMAGES_DIR, "KnobPointer.png"))


# ---------------------------------------------------------------------------
# Model pictures
# ---------------------------------------------------------------------------

def draw_footswitch(canvas, cx, cy, r):
    """A chrome foot-switch seen from above."""
    W, H = canvas.size[0] // SS, canvas.size[1] // SS
    nut = new_mask(W, H)
    ImageDraw.Draw(nut).regular_polygon((s(cx), s(cy), s(r * 1.25)), 6, rotation=0, fill=255)
    shadow(canvas, nut, 0, r * 0.1, r * 0.15, 0.7)
    radial_fill(canvas, nut, s(cx - r * 0.5), s(cy - r * 0.6), s(r * 2.4),
                [(0.0, (200, 200, 204)), (1.0, (70, 70, 74))])
    cap = new_mask(W, H)
    ImageDraw.Draw(cap).ellipse(circle_box(cx, cy, r * 0.9), fill=255)
    shadow(canvas, cap, 0, 0, r * 0.08, 0.8)
    radial_fill(canvas, cap, s(cx - r * 0.3), s(cy - r * 0.35), s(r * 1.3),
                [(0.0, (250, 250, 252)), (0.5, (170, 170, 176)), (1.0, (96, 96, 100))])
    layer_draw(canvas, lambda d: d.ellipse(circle_box(cx, cy, r * 0.55), outline=(255, 255, 255, 90),
                                           width=int(s(max(0.6, r * 0.05)))))


def draw_led(canvas, cx, cy, r, colour, lit=True):
    W, H = canvas.size[0] // SS, canvas.size[1] // SS
    bezel = new_mask(W, H)
    ImageDraw.Draw(bezel).ellipse(circle_box(cx, cy, r * 1.5), fill=255)
    composite_fill(canvas, Image.new("RGBA", canvas.size, (14, 14, 14, 255)), bezel)
    dot = new_mask(W, H)
    ImageDraw.Draw(dot).ellipse(circle_box(cx, cy, r), fill=255)
    if lit:
        glow(canvas, dot, r * 1.6, 0.9, colour)
        composite_fill(canvas, Image.new("RGBA", canvas.size, rgba(colour)), dot)
        spot = new_mask(W, H)
        ImageDraw.Draw(spot).ellipse(circle_box(cx - r * 0.25, cy - r * 0.25, r * 0.4), fill=255)
        composite_fill(canvas, Image.new("RGBA", canvas.size, (255, 255, 255, 200)), spot)
    else:
        dim = tuple(int(c * 0.3) for c in colour)
        composite_fill(canvas, Image.new("RGBA", canvas.size, rgba(dim)), dot)


def draw_jack(canvas, x, cy, side):
    """An input or output jack sticking out of the enclosure's side."""
    w, h = 16, 26
    x0 = x - w if side < 0 else x
    fill = linear_gradient(s(w), s(h), [(0.0, (190, 190, 196)), (0.5, (120, 120, 126)), (1.0, (60, 60, 64))])
    m = Image.new("L", (s(w), s(h)), 0)
    ImageDraw.Draw(m).rounded_rectangle([0, 0, s(w) - 1, s(h) - 1], radius=sw(3), fill=255)
    composite_fill(canvas, fill, m, offset=(s(x0), s(cy - h / 2.0)))


def draw_pedal(model):
    W, H = 600, 400
    canvas = new_canvas(W, H)
    bw, bh = model["size"]
    x0, y0 = (W - bw) / 2.0, (H - bh) / 2.0 - 4
    x1, y1 = x0 + bw, y0 + bh

    for jy in model.get("jacks", [0.3]):
        draw_jack(canvas, x0 + 2, y0 + bh * jy, -1)
        draw_jack(canvas, x1 - 2, y0 + bh * jy, 1)

    body = new_mask(W, H)
    ImageDraw.Draw(body).rounded_rectangle(sbox(x0, y0, x1, y1), radius=sw(26), fill=255)
    shadow(canvas, body, 8, 12, 12, 0.55)
    top, bottom = model["body"]
    fill = linear_gradient(canvas.size[0], canvas.size[1], [(0.0, top), (1.0, bottom)])
    composite_fill(canvas, fill, body)
    sheen = linear_gradient(canvas.size[0], canvas.size[1],
                            [(0.0, (255, 255, 255, 0)), (0.42, (255, 255, 255, 22)), (0.6, (255, 255, 255, 0))],
                            vertical=False)
    composite_fill(canvas, sheen, body)

    def bevel(d):
        d.rounded_rectangle(sbox(x0 + 1, y0 + 1, x1 - 1, y1 - 1), radius=sw(25), outline=(255, 255, 255, 40),
                            width=sw(2))
        d.rounded_rectangle(sbox(x0 + 10, y0 + 10, x1 - 10, y1 - 10), radius=sw(18), outline=(0, 0, 0, 70),
                            width=sw(1.5))
    layer_draw(canvas, bevel)

    # knobs with their captions
    label_font = font(FONT_CONDENSED_BOLD, 9)
    for kx, ky, kr, label, angle in model["knobs"]:
        draw_knob(canvas, x0 + kx, y0 + ky, kr, ticks=False, pointer_deg=angle)
        layer_draw(canvas, lambda d, kx=kx, ky=ky, kr=kr, label=label:
                   text_centre(d, (x0 + kx, y0 + ky + kr + 10), label, label_font, rgba(TEXT, 200), tracking=0.8))

    for fx, fy, fr, label in model["footswitches"]:
        draw_footswitch(canvas, x0 + fx, y0 + fy, fr)
        layer_draw(canvas, lambda d, fx=fx, fy=fy, fr=fr, label=label:
                   text_centre(d, (x0 + fx, y0 + fy + fr * 1.25 + 11), label, label_font, rgba(TEXT, 170),
                               tracking=0.8))

    for lx, ly, colour, lit in model["leds"]:
        draw_led(canvas, x0 + lx, y0 + ly, 4, colour, lit)

    if "grid" in model:
        gx, gy, cols, rows, cell, gap, lit = model["grid"]
        def grid(d):
            for r in range(rows):
                for c in range(cols):
                    x = x0 + gx + c * (cell + gap)
                    y = y0 + gy + r * (cell + gap)
                    on = (c, r) in lit
                    colour = rgba(AMBER) if on else (255, 255, 255, 26)
                    d.rounded_rectangle(sbox(x, y, x + cell, y + cell), radius=sw(1.5), fill=colour)
        grid_mask = new_mask(W, H)
        gd = ImageDraw.Draw(grid_mask)
        for (c, r) in lit:
            x = x0 + gx + c * (cell + gap)
            y = y0 + gy + r * (cell + gap)
            gd.rectangle(sbox(x, y, x + cell, y + cell), fill=255)
        glow(canvas, grid_mask, 3, 0.7, AMBER)
        layer_draw(canvas, grid)

    if "toggle" in model:
        tx, ty, label = model["toggle"]
        def toggle(d):
            d.ellipse(circle_box(x0 + tx, y0 + ty, 7), fill=(150, 150, 156, 255), outline=(40, 40, 40, 255),
                      width=sw(1))
            thick_line(d, (x0 + tx, y0 + ty), (x0 + tx, y0 + ty - 14), 4, (220, 220, 226, 255))
            text_centre(d, (x0 + tx, y0 + ty + 17), label, label_font, rgba(TEXT, 200), tracking=0.8)
        layer_draw(canvas, toggle)

    # name plate
    nx, ny = model["name_at"]
    name_font = font(FONT_BOLD, model.get("name_size", 30))
    sub_font = font(FONT_CONDENSED_BOLD, 9)
    brand_font = font(FONT_BOLD, 10)
    name_mask = new_mask(W, H)
    text_centre(ImageDraw.Draw(name_mask), (x0 + nx, y0 + ny), model["name"], name_font, 255, tracking=1.0)
    glow(canvas, name_mask, 4, 0.35, AMBER)
    composite_fill(canvas, linear_gradient(canvas.size[0], canvas.size[1],
                                           [(0.0, (255, 206, 80)), (1.0, (236, 150, 0))]), name_mask)

    def plate(d):
        half = model.get("rule", 60)
        thick_line(d, (x0 + nx - half, y0 + ny + 22), (x0 + nx + half, y0 + ny + 22), 1.6, rgba(AMBER, 210))
        text_centre(d, (x0 + nx, y0 + ny + 33), model["subtitle"], sub_font, rgba(TEXT, 190), tracking=1.4)
        text_centre(d, (x0 + bw / 2.0, y1 - 20), "ALDMERE", brand_font, rgba(TEXT, 120), tracking=4)
    layer_draw(canvas, plate)

    finish(canvas, W, H, os.path.join(DEVICES_DIR, model["folder"], "intro.png"))


def euclid(pulses, steps, rotate=0):
    """Evenly spread `pulses` over `steps` (for the lit grid of a picture)."""
    return [((i + rotate) * pulses) % steps < pulses for i in range(steps)]


MODELS = [
    {
        "folder": "KV-20",
        "name": "KV-20",
        "subtitle": "MULTIBAND STEP FILTER",
        "size": (470, 330),
        "body": ((52, 52, 56), (24, 24, 27)),
        "jacks": [0.28, 0.5],
        "knobs": [
            (75, 70, 26, "LEVEL", 30), (175, 70, 26, "DEPTH", -60), (295, 70, 26, "RESO", 90), (395, 70, 26, "TEMPO", 0),
        ],
        "grid": (160, 150, 16, 4, 8, 3.5,
                 {(c, r) for r, (p, n) in enumerate(((4, 16), (3, 16), (5, 16), (7, 16)))
                  for c, on in enumerate(euclid(p, n, r)) if on}),
        "name_at": (85, 170),
        "name_size": 34,
        "rule": 55,
        "leds": [(118, 235, (255, 40, 30), True), (352, 235, AMBER, True)],
        "footswitches": [(118, 272, 17, "ENGAGE"), (352, 272, 17, "HOLD")],
    },
    {
        "folder": "SD-Echo",
        "name": "SD-Echo",
        "subtitle": "DIGITAL / TAPE DELAY",
        "size": (340, 350),
        "body": ((40, 44, 52), (20, 22, 27)),
        "jacks": [0.25],
        "knobs": [
            (60, 66, 23, "TIME", -40), (130, 66, 23, "FDBK", 20), (210, 66, 23, "MIX", -10), (280, 66, 23, "TONE", 60),
        ],
        "name_at": (170, 160),
        "name_size": 32,
        "leds": [(95, 225, (255, 40, 30), True), (245, 225, AMBER, True), (170, 218, (60, 120, 255), True)],
        "footswitches": [(95, 268, 18, "BYPASS"), (245, 268, 18, "TAP")],
    },
    {
        "folder": "SD-Fuzz",
        "name": "SD-Fuzz",
        "subtitle": "SILICON / GERMANIUM FUZZ",
        "size": (250, 360),
        "body": ((58, 40, 34), (26, 18, 16)),
        "jacks": [0.22],
        "knobs": [
            (60, 62, 24, "GAIN", 110), (190, 62, 24, "LEVEL", 20), (125, 122, 24, "TONE", -30),
        ],
        "toggle": (205, 160, "OCT"),
        "name_at": (125, 198),
        "name_size": 30,
        "rule": 50,
        "leds": [(125, 246, (255, 40, 30), True)],
        "footswitches": [(125, 286, 19, "ON/OFF")],
    },
]


def main():
    for path in (FONT_BOLD, FONT_REGULAR, FONT_CONDENSED_BOLD):
        if not os.path.isfile(path):
            sys.stderr.write("missing font %s (Debian: apt-get install fonts-dejavu-core)\n" % path)
            return 1
    os.makedirs(IMAGES_DIR, exist_ok=True)
    make_logo()
    for key in ("General", "Pattern", "Update", "Back"):
        make_button(key, clicked=False)
        make_button(key, clicked=True)
    make_knob_bg()
    make_knob_pointer()
    for size in ICON_SIZES:
        make_icon(size)
    for model in MODELS:
        if os.path.isdir(os.path.join(DEVICES_DIR, model["folder"])):
            draw_pedal(model)
        else:
            print("skipped %s (no device folder)" % model["folder"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
