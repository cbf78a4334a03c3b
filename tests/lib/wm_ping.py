#!/usr/bin/env python3
"""Pings a window as a window manager does (_NET_WM_PING) and waits for its answer.

A window whose program serves its events sends the ping back to the root window at once;
one whose program is stuck never does, and the window manager greys it out as not
responding. Exits 0 when the answer came within TIMEOUT seconds, 1 when it did not, 2 on a
usage or connection error. Speaks X through libxcb (ctypes), which every X client here has.

usage: wm_ping.py WINDOW TIMEOUT   (WINDOW as xdotool prints it, or 0x...)
"""
import ctypes
import ctypes.util
import struct
import sys
import time

CLIENT_MESSAGE = 33
CW_EVENT_MASK = 0x800
STRUCTURE_NOTIFY = 0x20000
SUBSTRUCTURE_NOTIFY = 0x80000
# Distinguishes this ping's answer from any other the window manager gets.
STAMP = 0x51E7


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


def load():
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    libc = ctypes.CDLL(None)
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_setup.restype = ctypes.c_void_p
    xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
    xcb.xcb_setup_roots_iterator.restype = ScreenIterator
    xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
    xcb.xcb_intern_atom.restype = ctypes.c_uint
    xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
    xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(ctypes.c_uint32)
    xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
    xcb.xcb_change_window_attributes.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32,
                                                 ctypes.POINTER(ctypes.c_uint32)]
    xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                   ctypes.c_char_p]
    xcb.xcb_flush.argtypes = [ctypes.c_void_p]
    xcb.xcb_poll_for_event.restype = ctypes.c_void_p
    xcb.xcb_poll_for_event.argtypes = [ctypes.c_void_p]
    libc.free.argtypes = [ctypes.c_void_p]
    return xcb, libc


def atom(xcb, libc, conn, name):
    reply = xcb.xcb_intern_atom_reply(conn, xcb.xcb_intern_atom(conn, 0, len(name), name), None)
    if not reply:
        sys.exit(f"wm_ping: no atom {name.decode()}")
    value = reply[2]  # response type, pad, sequence, length, then the atom
    libc.free(reply)
    return value


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    window = int(sys.argv[1], 0)
    timeout = float(sys.argv[2])
    xcb, libc = load()
    conn = xcb.xcb_connect(None, None)
    if not conn or xcb.xcb_connection_has_error(conn):
        print("wm_ping: cannot connect to the display", file=sys.stderr)
        sys.exit(2)
    root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(conn)).data[0]
    protocols = atom(xcb, libc, conn, b"WM_PROTOCOLS")
    ping = atom(xcb, libc, conn, b"_NET_WM_PING")
    # The answer goes to the root window for whoever watches it (Qt) or its children (GTK).
    mask = (ctypes.c_uint32 * 1)(STRUCTURE_NOTIFY | SUBSTRUCTURE_NOTIFY)
    xcb.xcb_change_window_attributes(conn, root, CW_EVENT_MASK, mask)
    event = struct.pack("=BBHII5I", CLIENT_MESSAGE, 32, 0, window, protocols, ping, STAMP, window, 0, 0)
    xcb.xcb_send_event(conn, 0, window, 0, event)
    xcb.xcb_flush(conn)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pointer = xcb.xcb_poll_for_event(conn)
        if not pointer:
            if xcb.xcb_connection_has_error(conn):
                sys.exit(2)
            time.sleep(0.01)
            continue
        kind, _, _, to, what, first, stamp = struct.unpack("=BBHIIII", ctypes.string_at(pointer, 20))
        libc.free(pointer)
        if kind & 0x7F == CLIENT_MESSAGE and to == root and what == protocols and first == ping \
                and stamp == STAMP:
            sys.exit(0)
    sys.exit(1)


if __name__ == "__main__":
    main()
