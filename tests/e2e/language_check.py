"""Reads the running dialog through AT-SPI, as a screen reader does, in one language: the
box that says the host has no adapter (the system's reason), the dialog's caption and
buttons, the About box and the always-on-top setting reached by their window-menu mnemonics,
and for each button its Alt+mnemonic: the box that says the interface table could not be
read, and the box with the system's reason.
usage: language_check.py APP_NAME EXPECTED_JSON SHOT_PREFIX_OR_EMPTY SETTINGS_FILE"""
import json
import subprocess
import sys
import time

import pyatspi

from atspi_tree import find_app, walk


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # a node that went away while walked
        return False


def windows(app):
    """The application's top-level windows that are on the screen, by name."""
    return {w.name: w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
            if w is not None and showing(w)}


def wait_for(what, fn, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = fn()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"{what} did not come")


def labels(window):
    return [n.name for n in walk(window, []) if n.getRole() == pyatspi.ROLE_LABEL and n.name]


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "120", *names], check=True)


def activate(title):
    """Gives the keyboard to the window so titled, as a click on it would."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True, check=False).stdout.split()
    if out:
        subprocess.run(["xdotool", "windowactivate", "--sync", out[0]], check=False)


def box_text(app, caption, dialog):
    """The text of a message box now showing (captioned with the program's name)."""
    def find():
        for name, w in windows(app).items():
            if name == caption and name != dialog:
                texts = [t for t in labels(w) if t.strip()]
                if texts:
                    return texts
        return None
    return wait_for("a message box", find)


def close_box(app, caption, texts):
    keys("Return")
    wait_for("the box to close", lambda: all(labels(w) != texts for n, w in
                                              windows(app).items() if n == caption) or None, 5)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def main():
    app_name, expected, shot, store = (sys.argv[1], json.loads(sys.argv[2]), sys.argv[3],
                                       sys.argv[4])
    app = find_app(app_name, 15)
    failures = []

    # At start the host has no adapter: the system's reason, in the language's words.
    texts = box_text(app, app_name, expected["caption"])
    if not any(expected["no_adapter"] in t for t in texts):
        failures.append(f"start-up box reads {texts}, not {expected['no_adapter']!r}")
    close_box(app, app_name, texts)

    dialog = wait_for(f"the dialog {expected['caption']!r}",
                      lambda: windows(app).get(expected["caption"]))
    activate(expected["caption"])
    time.sleep(0.5)
    buttons = [n.name for n in walk(dialog, []) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if buttons != expected["buttons"]:
        failures.append(f"buttons read {buttons}, not {expected['buttons']}")
    if shot:
        subprocess.run(["import", "-window", "root", shot + "-dialog.png"], check=True)

    # The window menu, as Shift+F10 opens it: a menu Qt does not put on the accessibility
    # bus, so its texts are seen in the screenshot and its items reached by their mnemonics.
    keys("shift+F10")
    time.sleep(1.0)
    if shot:
        subprocess.run(["import", "-window", "root", shot + "-menu.png"], check=True)
    # Its About item by its mnemonic.
    keys(expected["about_key"])
    about = wait_for("the About box", lambda: windows(app).get(expected["about"]))
    about_texts = labels(about)
    for text in expected["about_texts"]:
        if text not in about_texts:
            failures.append(f"the About box lacks {text!r}: {about_texts}")
    if shot:
        subprocess.run(["import", "-window", "root", shot + "-about.png"], check=True)
    keys("Escape")
    wait_for("the About box to close", lambda: expected["about"] not in windows(app) or None)
    activate(expected["caption"])
    time.sleep(0.3)

    # Always on top by its mnemonic: the store then holds it.
    keys("shift+F10")
    time.sleep(1.0)
    keys(expected["top_key"])
    try:
        wait_for("always on top in the store", lambda: "Top=1" in read(store), 5)
    except AssertionError:
        failures.append(f"{expected['top_key']} in the window menu did not set always on top: "
                        f"{read(store)!r}")
    activate(expected["caption"])
    time.sleep(0.3)

    # Each command by its mnemonic; without an adapter each fails to read the interface table.
    for key in expected["mnemonics"]:
        keys(key)
        try:
            first = box_text(app, app_name, expected["caption"])
        except AssertionError:
            failures.append(f"{key} showed no box")
            activate(expected["caption"])
            continue
        if expected["read_failed"] not in first:
            failures.append(f"{key}: the box reads {first}, not {expected['read_failed']!r}")
        close_box(app, app_name, first)
        second = box_text(app, app_name, expected["caption"])
        if not any(t.startswith(expected["reason_prefix"]) for t in second):
            failures.append(f"{key}: the reason box reads {second}, "
                            f"not {expected['reason_prefix']!r}...")
        close_box(app, app_name, second)
        activate(expected["caption"])
        time.sleep(0.3)
        print(f"{key}: {first} / {second}")

    for failure in failures:
        print("FAIL:", failure)
    print(f"caption {expected['caption']!r}, buttons {buttons}, About {about_texts}")
    sys.exit(1 if failures else 0)


main()
