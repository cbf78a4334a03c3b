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
dhcpcd_start vc0 || fail "dhcpcd got no lease on vc0"
wait_for_address vc0 5 "$(qv_net 0)." || fail "vc0 has no address"
first=$(qv_client_addr vc0)

qv_desktop_start
# Changing a lease needs root; as root the layer asks the client itself.
qv_dialog_start "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
import -window "$win" "$artifacts/release-before.png"

click_control "$win" IDD_QUORVEL_DIALOG IDC_RELEASE
wait_no_address vc0 15 || fail "Release left the address on vc0"
server_wait_log 0 'DHCPRELEASE' 5 || fail "the server heard no RELEASE"
sleep 1
import -window "$win" "$artifacts/release-after.png"

click_control "$win" IDD_QUORVEL_DIALOG IDC_RENEW
wait_for_address vc0 20 "$(qv_net 0)." || fail "Renew brought no address back"
sleep 1.5
import -window "$win" "$artifacts/renew-after.png"
echo "address before: $first, after renew: $(qv_client_addr vc0)"

kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || fail "the dialog ended by itself (status $?): $(cat "$QV_RUN/quorvel.log")"; }
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"
echo "PASS: released and renewed from the dialog; screenshots in $artifacts"
