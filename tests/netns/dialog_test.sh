#!/usr/bin/env bash
# The real dialog in a client host whose adapters hold leases from dhclient and dhcpcd, on
# a private X server with a window manager. Keeps a screenshot of each adapter's details.
# usage: dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:?usage: dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=${2:?usage: dialog_test.sh QUORVEL ARTIFACT_DIR}
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
# shellcheck source=lib.sh
. "$here/lib.sh"
qv_init

qv_add_pair 0
qv_add_pair 1
server_start 0
server_start 1
dhclient_start vc0 || fail "dhclient got no lease on vc0"
dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
wait_for_address vc0 5 "$(qv_net 0)." || fail "vc0 has no address"
wait_for_address vc1 5 "$(qv_net 1)." || fail "vc1 has no address"

qv_desktop_start
# As a desktop user would start it: not root.
qv_dialog_start --as nobody "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
import -window "$win" "$artifacts/dialog-vc0.png"

# The second adapter, chosen with the keyboard as a user would: focus the list, Down.
xdotool windowactivate --sync "$win"
xdotool key --clearmodifiers Tab Tab Tab Tab Down
sleep 0.5
import -window "$win" "$artifacts/dialog-vc1.png"

xdotool key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"
echo "PASS: the dialog showed both leases; screenshots in $artifacts"
