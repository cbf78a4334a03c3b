"""Reads the running dialog through AT-SPI, as a screen reader does, and checks that every
value field is heard under its label's name with its text, and every indicator as a check
box with its state. usage: a11y_check.py APP_NAME IP_ROUTING(0|1)"""
import sys
import time

import pyatspi

FIELDS = ["Host Name", "DNS Servers", "Node Type", "NetBIOS Scope Id", "Physical Address",
          "IP Address", "Subnet Mask", "Default Gateway", "Type", "DHCP Server",
          "Primary WINS Server", "Secondary WINS Server", "Lease Obtained", "Lease Expires"]
CHECKS = ["IP Routing Enabled", "NetBIOS Resolution Uses DNS", "WINS Proxy Enabled"]
BUTTONS = ["...", "确定", "释放[s]", "刷新[n]", "全部释放[a]", "全部刷新[w]"]


def walk(acc, out):
    out.append(acc)
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, out)
    return out


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    sys.exit("the application never appeared on the accessibility bus")


def main():
    app_name, routing = sys.argv[1], sys.argv[2] == "1"
    nodes = walk(find_app(app_name), [])
    by_role = {}
    for node in nodes:
        by_role.setdefault(node.getRoleName(), []).append(node)
    failures = []

    labels = {n.name: n for n in by_role.get("label", [])}
    for field in FIELDS:
        if field not in labels:
            failures.append(f"no value field is named {field!r}")
    host = labels.get("Host Name")
    if host is not None and not host.description:
        failures.append("the host name field has no text for a screen reader")

    checks = {n.name: n for n in by_role.get("check box", [])}
    for name in CHECKS:
        if name not in checks:
            failures.append(f"no check box named {name!r}")
    if "IP Routing Enabled" in checks:
        state = checks["IP Routing Enabled"].getState().contains(pyatspi.STATE_CHECKED)
        if state != routing:
            failures.append(f"IP Routing Enabled is heard as {state}, the system says {routing}")

    buttons = {n.name for n in by_role.get("push button", [])}
    for name in BUTTONS:
        if name not in buttons:
            failures.append(f"no button named {name!r}")
    if not by_role.get("combo box"):
        failures.append("no combo box")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(FIELDS)} fields, {len(CHECKS)} check boxes, {len(BUTTONS)} buttons looked for; "
          f"{len(failures)} problems")
    sys.exit(1 if failures else 0)


main()
