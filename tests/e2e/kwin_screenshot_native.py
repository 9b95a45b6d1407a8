#!/usr/bin/python3
"""Writes kwin_wayland's whole first screen as a binary PPM on standard
output, in device pixels at any scale: kwin 5.27's ScreenShot2 interface
(org.kde.KWin.ScreenShot2, on the session bus kwin_native_session.sh gives)
with its native-resolution option, which the older interface that
kwin_screenshot.sh uses has not (it scales the picture to logical pixels).
kwin writes the raw pixels into a pipe and answers with their layout."""
import os
import sys
import threading

import dbus

bus = dbus.SessionBus()
shot = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                      "org.kde.KWin.ScreenShot2")
read_end, write_end = os.pipe()
data = bytearray()


def drain():
    with os.fdopen(read_end, "rb") as pipe:
        while True:
            chunk = pipe.read(1 << 16)
            if not chunk:
                return
            data.extend(chunk)


reader = threading.Thread(target=drain)
reader.start()
options = {"native-resolution": dbus.Boolean(True), "include-cursor": dbus.Boolean(False)}
answer = shot.CaptureActiveScreen(options, dbus.types.UnixFd(write_end))
os.close(write_end)
reader.join()

width, height, stride = int(answer["width"]), int(answer["height"]), int(answer["stride"])
# QImage::Format_RGB32 (4) or Format_ARGB32(_Premultiplied) (5, 6): 32-bit
# words 0xAARRGGBB, little-endian in memory, so B, G, R, A.
if int(answer["format"]) not in (4, 5, 6):
    sys.exit("kwin_screenshot_native.py: pixel format %d" % int(answer["format"]))
out = bytearray(b"P6\n%d %d\n255\n" % (width, height))
for y in range(height):
    row = data[y * stride:y * stride + width * 4]
    pixels = bytearray(width * 3)
    pixels[0::3] = row[2::4]
    pixels[1::3] = row[1::4]
    pixels[2::3] = row[0::4]
    out.extend(pixels)
sys.stdout.buffer.write(out)
