#!/usr/bin/env bash
# Under systemd the daemons the privileged helper starts again are systemd's to start. A fake
# systemd manager (fake_systemd.py) on the test's private system bus knows the root dhclient
# of vc0 as the main process of dhclient@vc0.service; the client host's /run/systemd/system
# says systemd runs. The helper's renew of vc0 stops that dhclient and asks its service to
# restart; a per-link dhcpcd of vc1, in no service, comes back after a release as a transient
# service with its own command line (Type=forking, KillMode=process). Neither daemon is
# started by the helper (it has the nice value the fake gives its services). A service that fails to
# come up is the helper's answer ERROR_SERVICE_NOT_ACTIVE, and the link stays released. A
# dhclient in no service on a link named '$X${Y}' comes back as a transient service whose
# words reach it as they were: the fake expands them as systemd does unless told not to. A
# dhcpcd manager that is the main process of dhcpcd.service: after a release of vc3 the
# service, restarted as an administrator or its restart policy would, starts it off vc3 (a
# runtime drop-in the layer keeps), and vc4 alone comes back; the renewal of vc3 gives the
# service its own command line again. The helper, run from a user's cgroup, stays in it: under
# systemd nothing it runs itself needs PID 1's cgroup.
# usage: systemd_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
# shellcheck source=../lib/network_daemons.sh
. "$(dirname "$0")/../lib/network_daemons.sh"
helper=$(net_built "${1:?usage: systemd_test.sh PATH_TO_QUORVEL_DHCP_HELPER}")
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
	skip "no python3-gi for the fake systemd (scripts/deps.sh test installs it)"
net_init

keep_going

# The bus lets root own the manager's name and anyone call it, as systemd's own policy does.
mkdir -p "$QV_RUN/bus/system.d"
cat >"$QV_RUN/bus/system.d/fake-systemd.conf" <<'XML'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="root"><allow own="org.freedesktop.systemd1"/></policy>
  <policy context="default"><allow send_destination="org.freedesktop.systemd1"/></policy>
</busconfig>
XML
qv_bus_start
mkdir -p "$QV_C_RUN/systemd/system"

net_served_pairs 0 1
net_leased dhclient 0
net_leased dhcpcd 1
# shellcheck disable=SC2016 # the link's name, not an expansion
dollar='$X${Y}'
net_add_pair 2 "$dollar"
net_server_start 2
net_leased dhclient 2
net_served_pairs 3 4
dhclient=$(command -v dhclient)
log=$QV_RUN/systemd.log
: >"$log"
qv_in_client_bg /usr/bin/python3 "$here/fake_systemd.py" "$log" \
	"dhclient@vc0.service=/run/dhclient.vc0.pid=$dhclient -1 -v -cf $QV_CONF/dhclient.conf -pf /run/dhclient.vc0.pid -lf /var/lib/dhcp/dhclient.vc0.leases vc0" \
	"dhcpcd.service=/run/dhcpcd/pid=$(command -v dhcpcd) -4 -b --nodev -f $QV_CONF/dhcpcd.manager.conf" \
	>>"$QV_RUN/fake-systemd.log" 2>&1 &
proc_track $!
qv_bus_wait_name org.freedesktop.systemd1 10 ||
	fail "the fake systemd did not come on the bus: $(tail -n 5 "$QV_RUN/fake-systemd.log")"

helper_run() { # VERB IFACE: prints the helper's exit status
	local rc=0
	net_in_client env PKEXEC_UID=65534 "$helper" "$1" "$(net_ifindex "$2")" >>"$QV_RUN/helper.log" 2>&1 || rc=$?
	echo "$rc"
}
started_by_manager() { # PIDFILE
	local p
	p=$(poll 5 net_live_pid_in "$1") || return 1
	proc_track "$p"
	# The fake's services run at nice 3; the helper starts a daemon at nice 0.
	[ "$(ps -o ni= -p "$p" | tr -d ' ')" = 3 ]
}

# vc0: its service's daemon.
old=$(cat "$QV_C_RUN/dhclient.vc0.pid")
rc=$(helper_run renew vc0)
[ "$rc" = 0 ] || fail "the renew of vc0 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
grep -qx 'RestartUnit dhclient@vc0.service' "$log" || fail "dhclient@vc0.service was not restarted: $(cat "$log")"
[ "$(cat "$QV_C_RUN/dhclient.vc0.pid" 2>/dev/null)" != "$old" ] || fail "vc0's dhclient was not started again"
started_by_manager "$QV_C_RUN/dhclient.vc0.pid" || fail "vc0's new dhclient was not started by its service"
net_wait_address vc0 10 "$(net_subnet 0)." || fail "vc0 has no address after the renewal"

# vc1: in no service; released, then started again as a transient service.
rc=$(helper_run release vc1)
[ "$rc" = 0 ] || fail "the release of vc1 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
rc=$(helper_run renew vc1)
[ "$rc" = 0 ] || fail "the renew of vc1 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
grep -Eq '^StartTransientUnit dhcpcd-vc1-[0-9]+-[0-9]+-[0-9]+\.service Type=forking KillMode=process ExecStart(Ex)?=[^ ]*dhcpcd .*-- vc1$' "$log" ||
	fail "vc1's dhcpcd was not started as a transient service: $(cat "$log")"
started_by_manager "$QV_C_RUN/dhcpcd/vc1-4.pid" || fail "vc1's new dhcpcd was not started by the service manager"
net_wait_address vc1 10 "$(net_subnet 1)." || fail "vc1 has no address after the renewal"

# The link named '$X${Y}': its dhclient, in no service, started again word for word.
old=$(cat "$QV_C_RUN/dhclient.$dollar.pid")
rc=$(helper_run renew "$dollar")
[ "$rc" = 0 ] || fail "the renew of $dollar answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
line=$(grep "^StartTransientUnit dhclient-" "$log" || true)
[[ $line == *" -pf /run/dhclient.$dollar.pid -lf /var/lib/dhcp/dhclient.$dollar.leases"*" $dollar" ]] ||
	fail "the transient dhclient of $dollar was not given its words as they were: $line"
[ "$(cat "$QV_C_RUN/dhclient.$dollar.pid" 2>/dev/null)" != "$old" ] || fail "the dhclient of $dollar was not started again"
started_by_manager "$QV_C_RUN/dhclient.$dollar.pid" || fail "the new dhclient of $dollar was not started by the service manager"
net_wait_address "$dollar" 10 "$(net_subnet 2)." || fail "$dollar has no address after the renewal"

# A service that does not come up: the reason, and the link stays released.
rc=$(helper_run release vc1)
[ "$rc" = 0 ] || fail "the second release of vc1 answered $rc"
touch "$log.fail-next"
rc=$(helper_run renew vc1)
[ "$rc" = 18 ] || fail "a renew whose service failed answered $rc, not 18 (ERROR_SERVICE_NOT_ACTIVE)"
grep -q 'service failed' "$QV_RUN/helper.log" || fail "the helper did not say why: $(tail -n 2 "$QV_RUN/helper.log")"
[ -e "$QV_C_RUN/quorvel/released/$(net_ifindex vc1)" ] || fail "vc1 is no longer remembered as released"

# vc3, released through the manager of dhcpcd.service, by a helper started in a user's cgroup.
# (The manager starts last: a dhcpcd started for one link hands its command line to a manager
# that runs.)
net_dhcpcd_manager --only 3 4
cg=
if net_in_client mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 /sys/fs/cgroup 2>"$QV_RUN/cgroup.log" &&
	net_in_client mkdir "/sys/fs/cgroup/$QV_ID" 2>>"$QV_RUN/cgroup.log"; then
	cg=/$QV_ID
	at_exit "net_in_client rmdir /sys/fs/cgroup/$QV_ID 2>/dev/null || true"
else
	log "no writable cgroup v2 hierarchy here ($(cat "$QV_RUN/cgroup.log")): the cgroup check left out"
fi
dropin=$QV_C_RUN/systemd/system/dhcpcd.service.d/zz-quorvel-dhcp-helper.conf
rc=0
# shellcheck disable=SC2016 # expanded by the inner shell
net_in_client sh -c '[ -z "$1" ] || echo $$ >"/sys/fs/cgroup$1/cgroup.procs"; shift; exec "$@"' \
	helper "$cg" env PKEXEC_UID=65534 "$helper" release "$(net_ifindex vc3)" >>"$QV_RUN/helper.log" 2>&1 || rc=$?
[ "$rc" = 0 ] || fail "the release of vc3 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
net_wait_no_address vc3 5 || fail "vc3 kept its address after the release"
grep -q '"-Z" "vc3"' "$dropin" 2>/dev/null || fail "dhcpcd.service was not told to leave vc3 alone: $(cat "$dropin" 2>&1)"
if [ -n "$cg" ]; then
	grep -qx "caller Reload $cg" "$log" || fail "the helper left the user's cgroup $cg: $(grep '^caller' "$log")"
fi
# The service restarted by someone else: vc4 taken up again, vc3 not.
manager_pid=$(cat "$QV_C_RUN/dhcpcd/pid")
stamp4() { net_in_client stat -c %.9Y /var/lib/dhcpcd/vc4.lease 2>/dev/null; }
before=$(stamp4)
net_in_client /usr/bin/python3 -c '
from gi.repository import Gio, GLib
Gio.bus_get_sync(Gio.BusType.SYSTEM).call_sync(
    "org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
    "RestartUnit", GLib.Variant("(ss)", ("dhcpcd.service", "replace")), None, 0, 60000, None)' ||
	fail "dhcpcd.service could not be restarted"
# The call answers with the job; the new manager comes when the job has run.
new_manager() {
	local p
	p=$(net_live_pid_in "$QV_C_RUN/dhcpcd/pid") && [ "$p" != "$manager_pid" ]
}
poll 15 new_manager && started_by_manager "$QV_C_RUN/dhcpcd/pid" ||
	fail "dhcpcd.service did not start a new manager: $(tail -n 3 "$log")"
vc4_renewed() { [ "$(stamp4)" != "$before" ]; }
poll 20 vc4_renewed ||
	fail "the restarted manager did not take vc4 up again"
net_has_address vc3 && fail "the restarted manager took up released vc3: $(net_client_addr vc3)"
net_in_client test -e /var/lib/dhcpcd/vc3.lease && fail "the restarted manager asked for a lease of released vc3"
# Renewed, vc3 is the service's again, with its own command line.
rc=$(helper_run renew vc3)
[ "$rc" = 0 ] || fail "the renew of vc3 answered $rc: $(tail -n 3 "$QV_RUN/helper.log")"
net_wait_address vc3 10 "$(net_subnet 3)." || fail "vc3 has no address after the renewal"
# vc1 stays released (its service failed above): the manager is still started off vc1 alone.
grep -q '"-Z" "vc3"' "$dropin" && fail "dhcpcd.service still leaves vc3 alone after its renewal: $(cat "$dropin")"
grep -q '"-Z" "vc1"' "$dropin" || fail "dhcpcd.service no longer leaves released vc1 alone: $(cat "$dropin" 2>&1)"

checks_failed && { sed 's/^/  helper: /' "$QV_RUN/helper.log"; sed 's/^/  systemd: /' "$log"; }
checks_done "under systemd the daemons are started again by their service manager"
