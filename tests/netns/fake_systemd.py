#!/usr/bin/python3
"""systemd's manager as the IP Helper layer asks it, on the test's private system bus.

usage: fake_systemd.py LOG UNIT=PIDFILE=COMMAND...

Each UNIT is a system service whose main process is the pid its PIDFILE names; COMMAND
(words split on spaces) is its ExecStart. GetUnitByPID, GetUnit, RestartUnit and
StartTransientUnit are answered, and each unit's Id, ActiveState and MainPID. A restart ends
the main process (SIGTERM) and runs ExecStart, as a forking service's; a transient unit runs
its own ExecStart or ExecStartEx, its words expanded as systemd expands them ($NAME as a
whole word, ${NAME} anywhere, $$ for "$", in the manager's environment ENVIRONMENT) unless
the no-env-expand flag is given. The manager's Version is FAKE_SYSTEMD_VERSION's (252 unless
set). Either runs at nice SERVICE_NICE (3), which no caller of the layer gives.
Every call that starts something is one line of LOG; while LOG.fail-next exists, the next
start fails without running anything (and takes the file away).
"""
import os
import signal
import subprocess
import sys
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
    units[name] = {"pidfile": pidfile, "exec": command.split(" "), "state": "active", "pid": 0}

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


def run_start(name, argv):
    # A start the test makes fail: the service fails without its command running.
    if os.path.exists(log_path + ".fail-next"):
        os.unlink(log_path + ".fail-next")
        units[name]["state"] = "failed"
        return
    # As a forking service: the command returns once its daemon is in the background. The
    # daemon's nice value says who started it (dhcpcd writes its title over its environment).
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, check=False, timeout=60,
                            env=ENVIRONMENT,
                            preexec_fn=lambda: os.nice(SERVICE_NICE))
    units[name]["state"] = "active" if result.returncode == 0 else "failed"


def stop(name):
    pid = main_pid(name)
    if pid <= 0:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return
    for _ in range(100):
        try:
            os.kill(pid, 0)
        except OSError:
            return
        time.sleep(0.05)


def manager_call(_conn, _sender, _path, _iface, method, params, invocation):
    args = params.unpack()
    if method == "GetUnitByPID":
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
        stop(name)
        run_start(name, units[name]["exec"])
        invocation.return_value(GLib.Variant("(o)", ("/org/freedesktop/systemd1/job/1",)))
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
