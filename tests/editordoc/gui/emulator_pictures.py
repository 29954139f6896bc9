#!/usr/bin/env python3
"""What an emulator window shows, read from 8-bit PPM pictures (run_emulator_families_test.sh).

  emulator_pictures.py lcd WINDOW.ppm grey|colour
      What the LCD of the emulator window's picture shows: "first" (the configuration's first view),
      "error" (an error screen: two lines of large text between rows 30 and 110, white elsewhere) or
      "other". The LCD lies at 70, 94 of the grey device picture, at 84, 88 of the colour one.
  emulator_pictures.py placement WINDOW ROOT.ppm "X Y WIDTH HEIGHT" DEVICE.ppm TOP BOTTOM LEFT RIGHT
      "inside" when the window (its X geometry given) lies wholly inside the screen (ROOT.ppm) and
      its soft keys, rows TOP to BOTTOM and columns LEFT to RIGHT of the device picture, are drawn
      there pixel for pixel as DEVICE.ppm has them; else what is wrong.
"""
import sys


def read_ppm(path):
    """(width, height, rgb bytes) of a binary PPM picture."""
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]


def pixel(picture, x, y):
    width, _, pixels = picture
    i = 3 * (y * width + x)
    return tuple(pixels[i:i + 3])


def lcd(path, kind):
    picture = read_ppm(path)
    width, height, _ = picture
    x0, y0 = (70, 94) if kind == 'grey' else (84, 88)
    if width < x0 + 240 or height < y0 + 320:
        return 'other'
    white = (255, 255, 255)

    def at(x, y):
        return pixel(picture, x0 + x, y0 + y)

    def marked(l, t, r, b):
        return sum(at(x, y) != white for y in range(t, b) for x in range(l, r))

    def coloured(l, t, r, b):
        return sum(len(set(at(x, y))) > 1 for y in range(t, b) for x in range(l, r))

    if kind == 'grey':
        panel = marked(0, 77, 240, 296)
        first = (marked(100, 28, 139, 77) > 100 and marked(0, 37, 100, 65) > 100 and 20 < panel < 240 * 219 // 2
                 and at(5, 310) != white and marked(100, 302, 140, 320) > 100)
    else:  # the navigation frame's coloured tabs at the top and its coloured soft keys at the bottom
        first = coloured(0, 0, 240, 77) > 1000 and coloured(0, 296, 240, 320) > 1000
    error = marked(0, 0, 240, 30) == 0 and marked(0, 30, 240, 110) > 50 and marked(0, 115, 240, 320) == 0
    return 'first' if first else 'error' if error else 'other'


def placement(window, root, geometry, device, top, bottom, left, right):
    screen = read_ppm(root)
    sw, sh, _ = screen
    x, y, w, h = map(int, geometry.split())
    if x < 0 or y < 0 or x + w > sw or y + h > sh:
        return f'window {window} at ({x}, {y}), {w} x {h}, reaches past the {sw} x {sh} screen'
    picture = read_ppm(device)
    top, bottom, left, right = int(top), int(bottom), int(left), int(right)
    wrong = sum(pixel(screen, x + px, y + py) != pixel(picture, px, py)
                for py in range(top, bottom + 1) for px in range(left, right + 1))
    if wrong:
        return f'{wrong} pixels of the soft keys (rows {top}-{bottom}, columns {left}-{right}) differ from the device picture'
    return 'inside'


if __name__ == '__main__':
    command, arguments = sys.argv[1], sys.argv[2:]
    print(lcd(*arguments) if command == 'lcd' else placement(*arguments))
