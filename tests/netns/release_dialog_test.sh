#!/usr/bin/env bash
# Release and Renew clicked in the real dialog, with real input events, on an adapter that
# dhcpcd leases in a client host; screenshots of the address gone and back.
# usage: release_dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:?usage: release_dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=${2:?usage: release_dialog_test.sh QUORVEL ARTIFACT_DIR}
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
# shellcheck source=lib.sh
. "$here/lib.sh"
qv_init

qv_add_pair 0
server_start 0
dhcpcd_start vc0 || qv_die "dhcpcd got no lease on vc0"
wait_for_address vc0 5 "$(qv_net 0)." || qv_die "vc0 has no address"
first=$(qv_client_addr vc0)

qv_desktop_start
x() { DISPLAY=$QV_DISPLAY "$@"; }
# Changing a lease needs root; as root the layer asks the client itself.
qv_dialog_start "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
x import -window "$win" "$artifacts/release-before.png"

# Clicks the button whose template place (in dialog units) is x,y w x h: the dialog's font
# gives 6 x 12 pixels a base unit here, as the window's size shows (251 x 322 units).
click_button() { # X Y W H
	eval "$(x xdotool getwindowgeometry --shell "$win")"
	local px=$(((($1 + $3 / 2) * WIDTH) / 251)) py=$(((($2 + $4 / 2) * HEIGHT) / 322))
	x xdotool mousemove --window "$win" "$px" "$py" click 1
}

click_button 51 300 42 14 # 释放[&s]
wait_no_address vc0 15 || qv_die "Release left the address on vc0"
server_wait_log 0 'DHCPRELEASE' 5 || qv_die "the server heard no RELEASE"
sleep 1
x import -window "$win" "$artifacts/release-after.png"

click_button 96 300 42 14 # 刷新[&n]
wait_for_address vc0 20 "$(qv_net 0)." || qv_die "Renew brought no address back"
sleep 1.5
x import -window "$win" "$artifacts/renew-after.png"
echo "address before: $first, after renew: $(qv_client_addr vc0)"

kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || qv_die "the dialog ended by itself (status $?): $(cat "$QV_RUN/quorvel.log")"; }
x xdotool windowactivate --sync "$win" key --clearmodifiers Escape
qv_wait_gone 10 "$app_pid" || qv_die "Esc did not end the dialog"
echo "PASS: released and renewed from the dialog; screenshots in $artifacts"
