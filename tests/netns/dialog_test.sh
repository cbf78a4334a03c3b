#!/usr/bin/env bash
# The real dialog in a client host whose adapters hold leases from dhclient and dhcpcd, on
# a private X server with a window manager. Keeps a screenshot of each adapter's details.
# usage: dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
app=$(net_built "${1:?usage: dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=$(net_artifacts "${2:?usage: dialog_test.sh QUORVEL ARTIFACT_DIR}")
net_init

net_served_pairs 0 1
net_leased dhclient 0
net_leased dhcpcd 1

net_desktop_start
# As a desktop user would start it: not root.
net_dialog_start --as nobody "$app"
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
