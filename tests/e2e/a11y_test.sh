#!/usr/bin/env bash
# The real program on a real accessibility bus: what a screen reader hears of the dialog.
# Everything runs in a network and mount namespace of the test's own: two links with an
# address each, and a resolv.conf of three DNS servers laid over the machine's (which stays
# as it is), so that choosing the second adapter and "..." both change what a field shows.
# Usage: a11y_test.sh QUORVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
app=$(realpath "$1")
need_built "$app"
need_atspi

if [ "${QV_A11Y_HOST:-}" != private ]; then
	need_root "a network and mount namespace of the test's own"
	need_tools unshare ip mount
	grep -qw overlay /proc/filesystems || modinfo overlay >/dev/null 2>&1 ||
		skip "overlay file system unavailable"
	rc=0
	QV_A11Y_HOST=private unshare --net --mount --propagation private "$0" "$@" || rc=$?
	exit "$rc"
fi

# Two links, sorted as the adapter box sorts them, on networks of their own.
ip link set lo up
ip link add qva0 type veth peer name qvb0 || fail "cannot create a veth pair"
ip link set qva0 address 02:a0:0b:c0:11:01
ip link set qvb0 address 02:a0:0b:c0:22:02
ip addr add 198.51.100.10/24 dev qva0
ip addr add 203.0.113.20/24 dev qvb0
ip link set qva0 up
ip link set qvb0 up

# The machine's /etc under a private layer, so that resolv.conf can be a file of the test's
# own whatever the machine has there (a file, a link to systemd-resolved's stub or to
# nothing). Plain servers: the layer asks systemd-resolved's list only behind its stub.
mkdir -p "$QV_TMP/etc-upper" "$QV_TMP/etc-work"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$QV_TMP/etc-upper,workdir=$QV_TMP/etc-work" /etc ||
	fail "cannot lay a private /etc over the machine's"
rm -f /etc/resolv.conf
printf 'nameserver %s\n' 198.51.100.53 198.51.100.54 203.0.113.53 >/etc/resolv.conf
chmod 644 /etc/resolv.conf

# The accessibility bus is found through the session bus: both the test's own.
atspi_start
start_bg "$QV_TMP/app.log" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$QV_TMP" "$app"
win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear: $(cat "$QV_TMP/app.log")"
# The checker's keys go to the window with the focus. Under load openbox has been seen not
# yet to announce activation when the dialog came up; the focus alone is what the keys need.
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
# -B: run as root, the checker leaves no cache of atspi_tree.py in the checkout.
/usr/bin/python3 -B "$here/a11y_check.py" "$(basename "$app")" "$(cat /proc/sys/net/ipv4/ip_forward)" ||
	fail "the dialog as a screen reader hears it (above)"
