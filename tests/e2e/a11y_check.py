"""Reads the running dialog through AT-SPI, as a screen reader does, and checks that every
value field is heard under its label's name with its text (read through the Text interface,
labelled by its label), that choosing the second adapter and "..." announce the new texts
(the DNS field then reads the second server of /etc/resolv.conf), and every indicator as a
check box with its state. usage: a11y_check.py APP_NAME IP_ROUTING(0|1)"""
import socket
import subprocess
import sys

from gi.repository import GLib

import pyatspi

from atspi_tree import find_app, walk

FIELDS = ["Host Name", "DNS Servers", "Node Type", "NetBIOS Scope Id", "Physical Address",
          "IP Address", "Subnet Mask", "Default Gateway", "Type", "DHCP Server",
          "Primary WINS Server", "Secondary WINS Server", "Lease Obtained", "Lease Expires"]
CHECKS = ["IP Routing Enabled", "NetBIOS Resolution Uses DNS", "WINS Proxy Enabled"]
BUTTONS = ["...", "确定", "释放[s]", "刷新[n]", "全部释放[a]", "全部刷新[w]"]


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def events_while(action, seconds=3.0):
    """The text-changed events of value fields that arrive while action runs."""
    seen = []

    def on_event(event):
        seen.append((event.source.name, event.type))

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed")
    GLib.timeout_add(300, lambda: (action(), False)[1])
    GLib.timeout_add(int(seconds * 1000), lambda: (pyatspi.Registry.stop(), False)[1])
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, "object:text-changed")
    return seen


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "100", *names], check=True)


def dns_servers():
    with open("/etc/resolv.conf", encoding="utf-8") as f:
        return [line.split()[1] for line in f if line.startswith("nameserver") and
                len(line.split()) > 1]


def check_announcements(labels):
    """Choosing the second adapter and stepping the DNS servers announce the new texts."""
    failures = []
    address = labels.get("IP Address")
    before = text_of(address) if address else None
    # The focus starts on "..."; four Tabs reach the adapter box, Down chooses the next one.
    seen = events_while(lambda: keys("Tab", "Tab", "Tab", "Tab", "Down"))
    after = text_of(address) if address else None
    changed = {name.strip() for name, _ in seen}
    if after == before:
        failures.append(f"the second adapter shows the first one's IP address {after!r}")
    elif "IP Address" not in changed:
        failures.append(f"the IP address changed ({before!r} -> {after!r}) without an event")
    print(f"second adapter: text-changed from {sorted(changed)}")

    servers = dns_servers()
    dns = labels.get("DNS Servers")
    if len(servers) < 2:
        failures.append(f"the test's resolv.conf lists {servers}: \"...\" needs two servers")
    elif dns is not None:
        first = text_of(dns)
        if first != servers[0]:
            failures.append(f"the DNS field reads {first!r} before \"...\", not {servers[0]!r}")
        # Back over the adapter box and the indicators to "...".
        seen = events_while(lambda: keys("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                                         "Return"))
        shown = text_of(dns)
        named = {n.strip() for n, _ in seen}
        if shown != servers[1]:
            failures.append(f"after \"...\" the DNS field reads {shown!r}, not {servers[1]!r}")
        if "DNS Servers" not in named:
            failures.append(f"\"...\" did not announce the next DNS server ({first!r} -> "
                            f"{shown!r}; text-changed from {sorted(named)})")
        print(f"\"...\": {first!r} -> {shown!r}, text-changed from {sorted(named)}")
    return failures


def main():
    app_name, routing = sys.argv[1], sys.argv[2] == "1"
    nodes = walk(find_app(app_name, 10), [])
    # By the role itself: its name is a display text that differs between AT-SPI releases
    # ("push button" on Debian 12, "button" on Debian 13).
    by_role = {}
    for node in nodes:
        by_role.setdefault(node.getRole(), []).append(node)
    failures = []

    labels = {n.name: n for n in by_role.get(pyatspi.ROLE_LABEL, [])}
    for field in FIELDS:
        if field not in labels:
            failures.append(f"no value field is named {field!r}")
            continue
        node = labels[field]
        if text_of(node) is None:
            failures.append(f"{field!r} has no Text interface")
        targets = [t.name for r in node.getRelationSet()
                   if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                   for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        if not any(t.strip() == field for t in targets):
            failures.append(f"{field!r} is not labelled by its label (relations: {targets})")
    host = labels.get("Host Name")
    if host is not None and not (text_of(host) or "").startswith(socket.gethostname()):
        failures.append(f"the host name field reads {text_of(host)!r}, "
                        f"the system's name is {socket.gethostname()!r}")
    failures += check_announcements(labels)

    checks = {n.name: n for n in by_role.get(pyatspi.ROLE_CHECK_BOX, [])}
    for name in CHECKS:
        if name not in checks:
            failures.append(f"no check box named {name!r}")
    if "IP Routing Enabled" in checks:
        state = checks["IP Routing Enabled"].getState().contains(pyatspi.STATE_CHECKED)
        if state != routing:
            failures.append(f"IP Routing Enabled is heard as {state}, the system says {routing}")

    buttons = {n.name for n in by_role.get(pyatspi.ROLE_PUSH_BUTTON, [])}
    for name in BUTTONS:
        if name not in buttons:
            failures.append(f"no button named {name!r}")
    if not by_role.get(pyatspi.ROLE_COMBO_BOX):
        failures.append("no combo box")

    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(FIELDS)} fields, {len(CHECKS)} check boxes, {len(BUTTONS)} buttons looked for; "
          f"{len(failures)} problems")
    sys.exit(1 if failures else 0)


main()
