#!/usr/bin/env bash
# Release then Renew clicked in the real dialog on an adapter that one dhcpcd manager daemon
# leases together with another link (its service unit's shape: -b, no interface): the
# selected adapter loses its address and gets it back, the other keeps its own throughout.
# usage: manager_dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=$(realpath "${1:?usage: manager_dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=${2:?usage: manager_dialog_test.sh QUORVEL ARTIFACT_DIR}
mkdir -p "$artifacts"
artifacts=$(realpath "$artifacts")
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
net_init

net_served_pairs 0 1
net_dhcpcd_manager 0 1
vc1_addr=$(net_client_addr vc1)

net_desktop_start
net_dialog_start "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
import -window "$win" "$artifacts/manager-before.png"

# The first adapter in the list is vc0.
net_dialog_release "$win" 0 15
[ "$(net_client_addr vc1)" = "$vc1_addr" ] || fail "vc1 changed: $(net_client_addr vc1)"
sleep 1
import -window "$win" "$artifacts/manager-release-after.png"

click_control "$win" IDD_QUORVEL_DIALOG IDC_RENEW
net_wait_address vc0 20 "$(net_subnet 0)." || fail "Renew brought no address back to vc0"
[ "$(net_client_addr vc1)" = "$vc1_addr" ] || fail "vc1 changed: $(net_client_addr vc1)"
sleep 1.5
import -window "$win" "$artifacts/manager-renew-after.png"
# No message box: the dialog is the only window of its process.
[ "$(xdotool search --pid "$app_pid" --onlyvisible 2>/dev/null | wc -l)" -le 1 ] ||
	fail "the dialog showed a message box"

kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || fail "the dialog ended by itself (status $?): $(cat "$QV_RUN/quorvel.log")"; }
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"
echo "PASS: manager released and renewed vc0 from the dialog; screenshots in $artifacts"
