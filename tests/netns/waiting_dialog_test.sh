#!/usr/bin/env bash
# The real dialog of a desktop user while a release waits on a pkexec that never returns
# (bound over /usr/bin/pkexec in the client host only), on an adapter that dhcpcd leases:
# - the window answers the window manager's ping (_NET_WM_PING) and paints again what another
#   window covered, as it does before the release; with the program stopped, neither happens
#   (so the checks can fail);
# - after the authorisation limit (IPHLP_TEST_AUTHORISATION_LIMIT_MS in a test build) the
#   release ends with a message box, and the adapter keeps its lease.
# usage: waiting_dialog_test.sh PATH_TO_QUORVEL ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
app=$(net_built "${1:?usage: waiting_dialog_test.sh QUORVEL ARTIFACT_DIR}")
artifacts=$(net_artifacts "${2:?usage: waiting_dialog_test.sh QUORVEL ARTIFACT_DIR}")
need_tools xmessage compare python3
auth_limit_ms=${IPHLP_TEST_AUTHORISATION_LIMIT_MS:-120000}
net_init

net_served_pairs 0
net_leased dhcpcd 0
addr=$(net_client_addr vc0)

# TERM is ignored, as by a setuid pkexec that a user may not signal.
printf '#!/bin/sh\ntrap "" TERM\nexec sleep 600\n' >"$QV_RUN/pkexec"
chmod 755 "$QV_RUN/pkexec"
net_in_client mount --bind "$QV_RUN/pkexec" /usr/bin/pkexec

net_desktop_start
net_dialog_start --as nobody "$app"
win=$QV_DIALOG_WIN
app_pid=$QV_DIALOG_PID
# The program itself, not the runuser that started it: the one to stop and go on.
program_pid=$(xdotool getwindowpid "$win")

pinged() { # TIMEOUT
	python3 "$here/../lib/wm_ping.py" "$win" "$1"
}

cover_window() { xdotool search --onlyvisible --class Xmessage 2>/dev/null | head -n1 | grep .; }

# Covers the dialog with another window, takes it away, and keeps a shot of the dialog as
# it is then in FILE.
covered_and_shown() { # FILE
	local cover
	window_geometry "$win"
	xmessage -geometry "${WIDTH}x${HEIGHT}+${X}+${Y}" "a window over the dialog" >/dev/null 2>&1 &
	cover=$!
	proc_track "$cover"
	poll 5 cover_window >/dev/null || fail "the covering window did not appear"
	xdotool windowmove "$(cover_window)" "$X" "$Y" windowraise "$(cover_window)"
	sleep 0.5
	proc_stop "$cover"
	sleep 1
	import -window "$win" "$1"
}

# Pixels that differ between two shots of the dialog.
differing() { # A B
	compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Less than one pixel in a hundred: a caret may blink, a repaint left out covers the window.
same_dialog() { # A B
	local n
	n=$(differing "$1" "$2")
	window_geometry "$win"
	[ "${n%%.*}" -lt $((WIDTH * HEIGHT / 100)) ]
}

# --- before any release, and stopped ------------------------------------------------------
pinged 5 || fail "the dialog answered no ping before the release"
import -window "$win" "$artifacts/waiting-start.png"
kill -STOP "$program_pid"
pinged 2 && fail "a stopped dialog answered the ping: the check sees nothing"
covered_and_shown "$artifacts/waiting-stopped.png"
# runuser stops itself when its child stops, as su does: both go on.
kill -CONT "$program_pid" "$(ps -o ppid= -p "$program_pid")"
same_dialog "$artifacts/waiting-start.png" "$artifacts/waiting-stopped.png" &&
	fail "a stopped dialog showed itself as before after it was covered: the check sees nothing"
sleep 1

# --- while the release waits ------------------------------------------------------------
mapfile -t windows_before < <(xdotool search --onlyvisible --name . 2>/dev/null | sort)
click_control "$win" IDD_QUORVEL_DIALOG IDC_RELEASE
clicked=$(now_ms)
poll 5 pgrep -u nobody -fx 'sleep 600' >/dev/null || fail "the release did not start pkexec"
sleep 1
import -window "$win" "$artifacts/waiting-release.png"
pinged 3 || fail "the dialog answered no ping while the release waited"
covered_and_shown "$artifacts/waiting-release-covered.png"
same_dialog "$artifacts/waiting-release.png" "$artifacts/waiting-release-covered.png" ||
	fail "the dialog did not paint again what was covered while the release waited ($(differing \
		"$artifacts/waiting-release.png" "$artifacts/waiting-release-covered.png") pixels differ)"
[ $(($(now_ms) - clicked)) -lt "$auth_limit_ms" ] ||
	fail "the checks took longer than the authorisation limit: they saw no wait"

# --- the release given up -----------------------------------------------------------------
new_window() {
	local id
	for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
		printf '%s\n' "${windows_before[@]}" | grep -qx "$id" || { echo "$id"; return 0; }
	done
	return 1
}
box=$(poll $((auth_limit_ms / 1000 + 15)) new_window) || fail "no message box after the authorisation limit"
took=$(($(now_ms) - clicked))
[ "$took" -ge "$auth_limit_ms" ] || fail "the release was given up after $took ms"
sleep 0.5
import -window "$box" "$artifacts/waiting-given-up.png"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
box_gone() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$box"; }
poll 5 box_gone || fail "Enter did not close the message box"
[ "$(net_client_addr vc0)" = "$addr" ] || fail "vc0 lost its lease to a release never authorised"

kill -0 "$app_pid" 2>/dev/null || fail "the dialog ended: $(cat "$QV_RUN/quorvel.log")"
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"
echo "PASS: the dialog answered pings and painted while a release waited on pkexec; screenshots in $artifacts"
