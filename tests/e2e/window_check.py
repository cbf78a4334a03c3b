#!/usr/bin/env python3
"""Compares what a window exports to the X server with what the desktop file promises.

    window_check.py app-window XPROP_FILE DESKTOP_FILE ICON_PNG
    window_check.py transient XPROP_FILE MAIN_WINDOW_ID

XPROP_FILE holds `xprop -notype -id WIN` output with _NET_WM_ICON as 32-bit numbers
(`-f _NET_WM_ICON 32c`). An application window must be a normal top-level window that
panels list: no WM_TRANSIENT_FOR, not skip-taskbar, its class what StartupWMClass says
(how X11 shells match window and launcher), and among its icons the desktop icon of the
same size, pixel for pixel. A transient window must be transient for the main window.
Prints each failure and exits 1 when there is one."""

import configparser
import re
import struct
import sys
import zlib


def props(path):
    out, key = {}, None
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r"^([A-Z_a-z0-9]+)(?:\([^)]*\))?\s*[=:]\s*(.*)$", line)
        if m:
            key = m.group(1)
            out[key] = m.group(2).strip()
        elif key and line.startswith("\t"):
            out[key] += " " + line.strip()
    return out


def strings(value):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', value)


def read_png(path):
    """RGBA rows of an 8-bit RGBA PNG without interlace, as tools/gen-art.py writes them."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4 : x * 4 + 4]) for x in range(width)])
        prev = line
    return rows


def net_wm_icons(value):
    """The images of _NET_WM_ICON: {(width, height): rows of (r, g, b, a)}."""
    nums = [int(v) for v in re.findall(r"\d+", value)]
    images, i = {}, 0
    while i + 2 <= len(nums):
        w, h = nums[i], nums[i + 1]
        px = nums[i + 2 : i + 2 + w * h]
        if w == 0 or h == 0 or len(px) < w * h:
            break
        images[(w, h)] = [
            [((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255) for p in px[y * w : (y + 1) * w]]
            for y in range(h)
        ]
        i += 2 + w * h
    return images


def same_pixels(a, b):
    def norm(p):
        return (0, 0, 0, 0) if p[3] == 0 else p

    return all(norm(p) == norm(q) for ra, rb in zip(a, b) for p, q in zip(ra, rb))


def check_app_window(p, desktop_path, icon_path):
    failures = []
    entry = configparser.ConfigParser(interpolation=None, strict=False)
    entry.optionxform = str
    entry.read(desktop_path, encoding="utf-8")
    desktop = entry["Desktop Entry"]

    if "WM_TRANSIENT_FOR" in p:
        failures.append(f"transient for {p['WM_TRANSIENT_FOR']}")
    if "_NET_WM_WINDOW_TYPE_NORMAL" not in p.get("_NET_WM_WINDOW_TYPE", ""):
        failures.append(f"window type {p.get('_NET_WM_WINDOW_TYPE')}")
    if "SKIP_TASKBAR" in p.get("_NET_WM_STATE", ""):
        failures.append("skips the taskbar")
    wm_class = strings(p.get("WM_CLASS", ""))
    if len(wm_class) != 2 or wm_class[1] != desktop.get("StartupWMClass"):
        failures.append(f"WM_CLASS {wm_class}, StartupWMClass {desktop.get('StartupWMClass')}")
    icons = net_wm_icons(p.get("_NET_WM_ICON", ""))
    want = read_png(icon_path)
    size = (len(want[0]), len(want))
    if size not in icons:
        failures.append(f"no {size[0]}x{size[1]} image in _NET_WM_ICON (has {sorted(icons)})")
    elif not same_pixels(icons[size], want):
        failures.append(f"the {size[0]}x{size[1]} image of _NET_WM_ICON is not {icon_path}")
    return failures


def main():
    mode, p = sys.argv[1], props(sys.argv[2])
    if mode == "app-window":
        failures = check_app_window(p, sys.argv[3], sys.argv[4])
    else:
        main_id = int(sys.argv[3], 0)
        owner = re.findall(r"0x[0-9a-f]+", p.get("WM_TRANSIENT_FOR", ""))
        failures = [] if owner and int(owner[0], 16) == main_id else [
            f"transient for {p.get('WM_TRANSIENT_FOR')}, not {hex(main_id)}"
        ]
    for f in failures:
        print(f"FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
