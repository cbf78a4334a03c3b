#!/usr/bin/env bash
# Release and Renew clicked in the real dialog, with real input events, on an adapter that
# dhcpcd leases in a client host; screenshots of the address gone and back.
# usage: release_dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
app=$(net_built "${1:?usage: release_dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=$(net_artifacts "${2:?usage: release_dialog_test.sh QUORVEL ARTIFACT_DIR}")
net_init

net_served_pairs 0
net_leased dhcpcd 0
first=$(net_client_addr vc0)

net_desktop_start
# Changing a lease needs root; as root the layer asks the client itself.
net_dialog_start "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
import -window "$win" "$artifacts/release-before.png"

net_dialog_release "$win" 0 15
sleep 1
import -window "$win" "$artifacts/release-after.png"

click_control "$win" IDD_QUORVEL_DIALOG IDC_RENEW
net_wait_address vc0 20 "$(net_subnet 0)." || fail "Renew brought no address back"
sleep 1.5
import -window "$win" "$artifacts/renew-after.png"
echo "address before: $first, after renew: $(net_client_addr vc0)"

kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || fail "the dialog ended by itself (status $?): $(cat "$QV_RUN/quorvel.log")"; }
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"
echo "PASS: released and renewed from the dialog; screenshots in $artifacts"
