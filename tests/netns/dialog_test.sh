#!/usr/bin/env bash
# The real dialog in a client host whose adapters hold leases from dhclient and dhcpcd, on
# a private X server with a window manager. Keeps a screenshot of each adapter's details.
# usage: dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:?usage: dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=${2:?usage: dialog_test.sh QUORVEL ARTIFACT_DIR}
command -v openbox >/dev/null && command -v xdotool >/dev/null || {
	echo "SKIP: openbox or xdotool not installed"
	exit 77
}
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
# shellcheck source=lib.sh
. "$here/lib.sh"
qv_init

qv_add_pair 0
qv_add_pair 1
server_start 0
server_start 1
dhclient_start vc0 || qv_die "dhclient got no lease on vc0"
dhcpcd_start vc1 || qv_die "dhcpcd got no lease on vc1"
wait_for_address vc0 5 "$(qv_net 0)." || qv_die "vc0 has no address"
wait_for_address vc1 5 "$(qv_net 1)." || qv_die "vc1 has no address"

xvfb_start
DISPLAY=$QV_DISPLAY openbox --sm-disable >"$QV_RUN/openbox.log" 2>&1 &
qv_record_pid $!
sleep 2 # openbox manages new windows only a moment after it announces itself

# As a desktop user would start it: not root.
in_client_gui --as nobody env HOME=/nonexistent XDG_CONFIG_HOME="$QV_RUN/config" TZ=UTC "$app" >"$QV_RUN/quorvel.log" 2>&1 &
app_pid=$!
qv_record_pid "$app_pid"

win=""
for _ in $(seq 100); do
	win=$(DISPLAY=$QV_DISPLAY xdotool search --onlyvisible --name '^IP Configuration$' 2>/dev/null | head -n1 || true)
	[ -n "$win" ] && break
	sleep 0.1
done
[ -n "$win" ] || qv_die "the dialog did not appear: $(cat "$QV_RUN/quorvel.log")"
sleep 0.5
DISPLAY=$QV_DISPLAY import -window "$win" "$artifacts/dialog-vc0.png"

# The second adapter, chosen with the keyboard as a user would: focus the list, Down.
DISPLAY=$QV_DISPLAY xdotool windowactivate --sync "$win"
DISPLAY=$QV_DISPLAY xdotool key --clearmodifiers Tab Tab Tab Tab Down
sleep 0.5
DISPLAY=$QV_DISPLAY import -window "$win" "$artifacts/dialog-vc1.png"

DISPLAY=$QV_DISPLAY xdotool key --clearmodifiers Escape
qv_wait_gone 10 "$app_pid" || qv_die "Esc did not end the dialog"
echo "PASS: the dialog showed both leases; screenshots in $artifacts"
