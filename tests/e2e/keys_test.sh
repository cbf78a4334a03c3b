#!/usr/bin/env bash
# Enter and typing in the real dialog, with real key events, on an adapter that dhcpcd leases
# in a client host: Enter presses the push button that has the focus ("...", Release, Renew)
# and OK from any other control; text typed into the adapter box is no selection, so
# Release then changes nothing.
# usage: keys_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
app=$(net_built "${1:?usage: keys_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=$(net_artifacts "${2:?usage: keys_test.sh QUORVEL ARTIFACT_DIR}")
net_init

net_served_pairs 0
net_leased dhcpcd 0

net_desktop_start
x() { DISPLAY=$QV_DISPLAY "$@"; }
net_dialog_start "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
x xdotool windowactivate --sync "$win"
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the dialog ended: $1"; }
keys() { x xdotool key --clearmodifiers --delay 80 "$@"; sleep 0.5; }

# The focus starts on "...": Enter steps the DNS servers and the dialog stays.
keys Return
alive "Enter on \"...\" closed the dialog"

# Tab order: "...", three indicators, the adapter box, OK, Release, Renew.
keys Tab Tab Tab Tab Tab Tab
x import -window "$win" "$artifacts/keys-release-focused.png"
keys Return
net_wait_no_address vc0 15 || fail "Enter on Release did not release vc0"
alive "Enter on Release closed the dialog"

keys Tab
keys Return
net_wait_address vc0 20 "$(net_subnet 0)." || fail "Enter on Renew brought no address back"
alive "Enter on Renew closed the dialog"
sleep 1

click() { # ID
	x click_control "$win" IDD_QUORVEL_DIALOG "$1"
	sleep 0.5
}

# Text typed into the adapter box: Release finds no selection and stops, silently.
releases=$(grep -c DHCPRELEASE "$QV_RUN/server.0.log" || true)
click IDC_ADAPTER_LIST
keys ctrl+a
x xdotool type --delay 80 "zz"
sleep 0.5
click IDC_RELEASE
sleep 3
x import -window "$win" "$artifacts/keys-typed-release.png"
net_client_addr vc0 | grep -q "^$(net_subnet 0)\." || fail "Release with typed text released vc0"
[ "$(grep -c DHCPRELEASE "$QV_RUN/server.0.log" || true)" = "$releases" ] ||
	fail "the server heard a RELEASE for typed text"
boxes=$(x xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vc "^$win\$" || true)
alive "Release with typed text closed the dialog"

# Enter in the adapter box, which is no push button: OK, the dialog ends.
click IDC_ADAPTER_LIST
keys Return
proc_wait_gone 10 "$app_pid" || fail "Enter in the adapter box did not end the dialog"
echo "PASS: Enter pressed \"...\", Release and Renew where they had the focus and OK from the" \
	"adapter box; typed text released nothing (windows besides the dialog: $boxes)"
