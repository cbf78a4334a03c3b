"""What the checkers share of the accessibility bus: the running application found by its
name, and every node of a tree below one."""
import sys
import time

import pyatspi


def walk(acc, out):
    out.append(acc)
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, out)
    return out


def find_app(name, seconds):
    """The application once it shows a window on the bus; the checker ends when it does not
    within seconds (a tenth of a second between looks)."""
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(round(seconds * 10)):
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    sys.exit("the application never appeared on the accessibility bus")
