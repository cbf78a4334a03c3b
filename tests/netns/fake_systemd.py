#!/usr/bin/python3
"""systemd's manager as the IP Helper layer asks it, on the test's private system bus.

usage: fake_systemd.py LOG UNIT=PIDFILE=COMMAND...

Each UNIT is a system service whose main process is the pid its PIDFILE names; COMMAND
(words split on spaces) is its ExecStart. GetUnitByPID, GetUnit, RestartUnit and
StartTransientUnit are answered, and each unit's Id, ActiveState and MainPID. Reload reads
the runtime drop-ins of each UNIT (/run/systemd/system/UNIT.d/*.conf, in the order of their
names) for ExecStart lines, as systemd reads a unit file's. A restart answers with its job at
once, as systemd's does, and then ends the main process (SIGTERM) and runs ExecStart, as a
forking service's, while the unit's ActiveState says "activating"; a transient unit runs
its own ExecStart or ExecStartEx, its words expanded as systemd expands them ($NAME as a
whole word, ${NAME} anywhere, $$ for "$", in the manager's environment ENVIRONMENT) unless
the no-env-expand flag is given. The manager's Version is FAKE_SYSTEMD_VERSION's (252 unless
set). Either runs at nice SERVICE_NICE (3), which no caller of the layer gives.
Every call that starts something or reloads is one line of LOG, and so is the cgroup of its
caller ("caller METHOD CGROUP"); while LOG.fail-next exists, the next start fails without
running anything (and takes the file away).
"""
import glob
import os
import signal
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SERVICE_NICE = 3
ENVIRONMENT = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"}
VERSION = os.environ.get("FAKE_SYSTEMD_VERSION", "252")
NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"
MANAGER_XML = """<node>
<interface name="org.freedesktop.systemd1.Manager">
  <method name="GetUnitByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  <method name="GetUnit"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  <method name="Reload"/>
  <method name="RestartUnit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="o" direction="out"/></method>
  <method name="StartTransientUnit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a(sv)" direction="in"/><arg type="a(sa(sv))" direction="in"/>
    <arg type="o" direction="out"/></method>
</interface>
</node>"""
PROPERTIES_XML = """<node>
<interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
</interface>
</node>"""

log_path = sys.argv[1]
units = {}  # name -> {"pidfile", "exec", "state", "pid"}
for unit_argument in sys.argv[2:]:
    name, pidfile, command = unit_argument.split("=", 2)
    units[name] = {"pidfile": pidfile, "exec": command.split(" "), "state": "active", "pid": 0,
                   "own_exec": command.split(" ")}

bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
properties_info = Gio.DBusNodeInfo.new_for_xml(PROPERTIES_XML).interfaces[0]
registered = set()


def log(line):
    with open(log_path, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def unit_path(name):
    return "/org/freedesktop/systemd1/unit/" + "".join(
        c if c.isalnum() else "_%02x" % ord(c) for c in name)


def main_pid(name):
    unit = units[name]
    try:
        with open(unit["pidfile"], encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError, KeyError):
        return unit["pid"]


def register(name):
    path = unit_path(name)
    if path not in registered:
        registered.add(path)
        bus.register_object(path, properties_info,
                            lambda *a: unit_property(name, *a), None, None)
    return path


def unit_property(name, _conn, _sender, _path, _iface, _method, params, invocation):
    _interface, prop = params.unpack()
    unit = units[name]
    values = {"Id": GLib.Variant("s", name),
              "ActiveState": GLib.Variant("s", unit["state"]),
              "MainPID": GLib.Variant("u", main_pid(name) if unit["state"] == "active" else 0)}
    if prop not in values:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownProperty", prop)
        return
    invocation.return_value(GLib.Variant("(v)", (values[prop],)))


def expand_word(word):
    """${NAME} anywhere and $$ as "$"; "$" before anything else stays."""
    out, i = "", 0
    while i < len(word):
        if word.startswith("$$", i):
            out, i = out + "$", i + 2
        elif word.startswith("${", i) and "}" in word[i + 2:]:
            end = word.index("}", i + 2)
            variable = word[i + 2:end]
            if ":" in variable:  # not a plain name: left as it is
                out, i = out + word[i:end + 1], end + 1
            else:
                out, i = out + ENVIRONMENT.get(variable, ""), end + 1
        else:
            out, i = out + word[i], i + 1
    return out


def expand(argv):
    """systemd's words of a command line: a word that is $NAME alone becomes the variable's
    value split on white space (no word when it is unset), any other word is expanded within."""
    words = []
    for word in argv:
        if word.startswith("$") and word[1:2] not in ("{", "$"):
            words += ENVIRONMENT.get(word[1:], "").split()
        else:
            words.append(expand_word(word))
    return words


def unit_file_words(text):
    """A command line's words as systemd reads them in a unit file: prefixes dropped, quotes
    and C escapes undone, "%%" as "%", then expanded unless the ":" prefix says not to."""
    expand_env = True
    while text and text[0] in "-@:+!":
        expand_env = expand_env and text[0] != ":"
        text = text[1:]
    words, word, quoted, i, in_word = [], "", False, 0, False
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                word, i = word + chr(int(text[i + 2:i + 4], 16)), i + 4
            else:
                word, i = word + {"n": "\n", "t": "\t"}.get(n, n), i + 2
            in_word = True
            continue
        if c == '"':
            quoted, in_word = not quoted, True
        elif c.isspace() and not quoted:
            if in_word:
                words.append(word)
            word, in_word = "", False
        else:
            word, in_word = word + c, True
        i += 1
    if in_word:
        words.append(word)
    words = [w.replace("%%", "%") for w in words]
    return [words[0]] + expand(words[1:]) if expand_env and words else words


def reload_units():
    for name, unit in units.items():
        command = unit.get("own_exec")
        if command is None:
            continue
        for path in sorted(glob.glob("/run/systemd/system/%s.d/*.conf" % name),
                           key=os.path.basename):
            with open(path, encoding="utf-8") as conf:
                for line in conf:
                    if line.startswith("ExecStart="):
                        value = line[len("ExecStart="):].strip()
                        command = unit_file_words(value) if value else None
        unit["exec"] = command or []


def caller_cgroup(sender):
    pid = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)),
                        GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    try:
        with open("/proc/%d/cgroup" % pid, encoding="ascii") as f:
            return f.read().strip().split("::", 1)[-1]
    except OSError:
        return "?"


def run_start(name, argv):
    # A start the test makes fail: the service fails without its command running.
    if os.path.exists(log_path + ".fail-next"):
        os.unlink(log_path + ".fail-next")
        units[name]["state"] = "failed"
        return
    # As a forking service: the command returns once its daemon is in the background. The
    # daemon's nice value says who started it (dhcpcd writes its title over its environment).
    # Through nice(1) rather than a function run between fork and exec, which is not safe
    # beside the thread of a restart.
    result = subprocess.run(["nice", "-n", str(SERVICE_NICE)] + argv, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False,
                            timeout=60, env=ENVIRONMENT)
    units[name]["state"] = "active" if result.returncode == 0 else "failed"


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command's name: state, ppid, pgrp, session..."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return []


def running(pid):
    fields = stat_fields(pid)
    return bool(fields) and fields[0] not in ("Z", "X")


def stop(name):
    """As systemd stops a service: every process of it (here, the daemon's session: a daemon
    that went to the background made one), SIGTERM, then SIGKILL to what is left after 5 s."""
    pid = main_pid(name)
    if pid <= 0:
        return
    session = stat_fields(pid)[3:4]
    if session == [str(os.getsid(0))]:  # a daemon still in ours: itself alone
        session = []
    members = {pid} | {int(p) for p in os.listdir("/proc")
                       if p.isdigit() and session and stat_fields(int(p))[3:4] == session}
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for member in members:
            try:
                os.kill(member, sig)
            except OSError:
                pass
        for _ in range(100):
            members = {m for m in members if running(m)}
            if not members:
                return
            time.sleep(0.05)


def restart(name):
    stop(name)
    run_start(name, units[name]["exec"])


def manager_call(_conn, sender, _path, _iface, method, params, invocation):
    args = params.unpack()
    if method in ("Reload", "RestartUnit", "StartTransientUnit"):
        log("caller %s %s" % (method, caller_cgroup(sender)))
    if method == "Reload":
        log("Reload")
        reload_units()
        invocation.return_value(None)
    elif method == "GetUnitByPID":
        for name in units:
            if units[name]["pidfile"] and main_pid(name) == args[0]:
                invocation.return_value(GLib.Variant("(o)", (register(name),)))
                return
        invocation.return_dbus_error("org.freedesktop.systemd1.NoUnitForPID", "no unit")
    elif method == "GetUnit":
        if args[0] in units:
            invocation.return_value(GLib.Variant("(o)", (register(args[0]),)))
        else:
            invocation.return_dbus_error("org.freedesktop.systemd1.NoSuchUnit", args[0])
    elif method == "RestartUnit":
        name = args[0]
        if name not in units:
            invocation.return_dbus_error("org.freedesktop.systemd1.NoSuchUnit", name)
            return
        log("RestartUnit %s" % name)
        # The job runs after the answer: a stop may take its 5 s to SIGKILL, longer than a
        # caller waits for the answer, and the caller asks the unit's state meanwhile.
        units[name]["state"] = "activating"
        invocation.return_value(GLib.Variant("(o)", ("/org/freedesktop/systemd1/job/1",)))
        threading.Thread(target=restart, args=(name,), daemon=True).start()
    elif method == "StartTransientUnit":
        name, _mode, props, _aux = args
        props = dict(props)
        prop = "ExecStartEx" if "ExecStartEx" in props else "ExecStart"
        path, argv, flags = props[prop][0]
        flags = flags if prop == "ExecStartEx" else []
        if "no-env-expand" not in flags:
            argv = [argv[0]] + expand(argv[1:])
        # The words as the program gets them.
        log("StartTransientUnit %s Type=%s KillMode=%s %s=%s" % (
            name, props.get("Type"), props.get("KillMode"), prop, " ".join(argv)))
        units[name] = {"pidfile": "", "exec": argv, "state": "activating", "pid": 0}
        run_start(name, [path] + argv[1:])
        invocation.return_value(GLib.Variant("(o)", ("/org/freedesktop/systemd1/job/2",)))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def manager_property(_conn, _sender, _path, _iface, _method, params, invocation):
    _interface, prop = params.unpack()
    if prop != "Version":
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownProperty", prop)
        return
    invocation.return_value(GLib.Variant("(v)", (GLib.Variant("s", VERSION),)))


bus.register_object("/org/freedesktop/systemd1", properties_info, manager_property, None, None)
manager_info = Gio.DBusNodeInfo.new_for_xml(MANAGER_XML).interfaces[0]
bus.register_object("/org/freedesktop/systemd1", manager_info, manager_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.systemd1", Gio.BusNameOwnerFlags.NONE,
                               None, None)
GLib.MainLoop().run()
