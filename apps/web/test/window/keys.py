#!/usr/bin/env python3
"""Types a text into the focused window at a steady pace, as a writer does.

One process sends every key at its scheduled time through the X server's
test extension (one tool started per key, or xdotool's own delay, would not
hold the pace). Each character must be on the display's keyboard layout
(plain, Shift or AltGr level), or made with one of its dead keys as a
writer makes it (on a French keyboard « ê » is the circumflex key, then
« e »): the journey sets the layout (a French writer's) before the program
starts, since a layout change reaches every program on the display.

Prints one line of JSON: the keys sent, the achieved rate, the wall-clock
moment (ms since the epoch) the last key went down, and the moment each key
went down ("downs").
  keys.py <keys per second> <text>
"""
import ctypes
import json
import sys
import time

x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
xtst = ctypes.cdll.LoadLibrary('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

SHIFT = 0xFFE1  # Shift_L
ALTGR = 0xFE03  # ISO_Level3_Shift
CIRCUMFLEX = 0xFE52  # dead_circumflex
DIAERESIS = 0xFE57  # dead_diaeresis
# Letters a French keyboard makes with a dead key, then the plain letter.
DEAD = {
    **{accented: (CIRCUMFLEX, plain) for accented, plain in zip('âêîôûÂÊÎÔÛ', 'aeiouAEIOU')},
    **{accented: (DIAERESIS, plain) for accented, plain in zip('äëïöüÿÄËÏÖÜ', 'aeiouyAEIOU')},
}


def keysym(char):
    code = ord(char)
    return code if code < 0x100 else 0x01000000 + code


def keyboard(display):
    """Each keysym of the layout -> (keycode, level), the lowest level kept."""
    first, last = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(first), ctypes.byref(last))
    count = last.value - first.value + 1
    per = ctypes.c_int()
    table = x11.XGetKeyboardMapping(display, first.value, count, ctypes.byref(per))
    found = {}
    # Levels as X lists them: 0 plain, 1 Shift, (2, 3 the second group), 4 AltGr.
    for level in (0, 1, 4):
        if level >= per.value:
            continue
        for index in range(count):
            sym = table[index * per.value + level]
            if sym and sym not in found:
                found[sym] = (first.value + index, level)
    x11.XFree(table)
    return found


def strokes(layout, holding, text):
    """The keysyms a writer presses for the text: one per character, two for a dead key's letter."""
    reachable = lambda sym: layout.get(sym, (0, -1))[1] in (0, *holding)
    syms, missing = [], set()
    for char in text:
        if reachable(keysym(char)):
            syms.append(keysym(char))
        elif char in DEAD and reachable(DEAD[char][0]) and reachable(keysym(DEAD[char][1])):
            syms.extend((DEAD[char][0], keysym(DEAD[char][1])))
        else:
            missing.add(char)
    if missing:
        sys.exit(f'keys.py: not on the keyboard layout: {"".join(sorted(missing))}')
    return syms


def type_text(display, rate, text):
    layout = keyboard(display)
    holding = {level: layout[sym][0] for level, sym in ((1, SHIFT), (4, ALTGR)) if sym in layout}
    syms = strokes(layout, holding, text)

    def key(code, down):
        xtst.XTestFakeKeyEvent(display, code, 1 if down else 0, 0)

    interval = 1 / rate
    start = time.monotonic()
    sent = []
    downs = []
    for index, sym in enumerate(syms):
        # Each key at its own moment from the start, so a late key does not delay the rest.
        delay = start + index * interval - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        code, level = layout[sym]
        if level in holding:
            key(holding[level], True)
        key(code, True)
        x11.XSync(display, 0)
        sent.append(time.monotonic())
        last = time.time() * 1000
        downs.append(round(last, 3))
        # Released halfway to the next key, as fingers lift before the next key goes down.
        delay = start + (index + 0.5) * interval - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        key(code, False)
        if level in holding:
            key(holding[level], False)
        x11.XSync(display, 0)
    seconds = sent[-1] - sent[0]
    print(json.dumps({
        'keys': len(sent),
        'seconds': round(seconds, 3),
        'rate': round((len(sent) - 1) / seconds, 1) if seconds > 0 else None,
        'last': last,
        'downs': downs,
    }))


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('keys.py: no display')
    type_text(display, float(sys.argv[1]), sys.argv[2])
    x11.XCloseDisplay(display)


main()
