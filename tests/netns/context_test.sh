#!/usr/bin/env bash
# The daemons the privileged helper starts again are the system's, not its caller's. The
# helper runs as pkexec leaves it: in a process context its caller chose, with a CPU-time
# and open-files limit, nice 19, oom_score_adj 900, one CPU, SCHED_IDLE, the idle I/O class,
# a timer slack of 5 s, and inside a cgroup an unprivileged user owns. A renewal starts
# root's dhclient (vc0) and dhcpcd (vc1) again; each new daemon must have PID 1's limits,
# CPUs, scheduling policy, I/O priority and timer slack, nice 0, oom_score_adj 0, a session
# of its own and none of the user's cgroup, and must survive the user killing that cgroup.
# usage: context_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
helper=$(net_built "${1:?usage: context_test.sh PATH_TO_QUORVEL_DHCP_HELPER}")
need_tools prlimit taskset nice chrt ionice python3
net_init

net_served_pairs 0 1
net_leased dhclient 0
net_leased dhcpcd 1

keep_going

# The user's cgroup, in the client host's own view of the cgroup v2 hierarchy (its /sys is
# the one `ip netns exec` mounted, without the machine's cgroup mounts).
field() { # FILE LABEL: the rest of the line that starts with LABEL
	sed -n "s/^$2[[:space:]]*//p" "$1"
}
field_of_status() { field /proc/self/status "$1:"; }

cg=
if net_in_client mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 /sys/fs/cgroup 2>"$QV_RUN/cgroup.log"; then
	cg=/sys/fs/cgroup/$QV_ID
	if net_in_client mkdir "$cg" 2>>"$QV_RUN/cgroup.log"; then
		at_exit "net_in_client rmdir $cg 2>/dev/null || true"
		net_in_client chown nobody "$cg" "$cg/cgroup.procs" "$cg/cgroup.freeze" "$cg/cgroup.kill"
	else
		cg=
	fi
fi
[ -n "$cg" ] || log "no writable cgroup v2 hierarchy here ($(cat "$QV_RUN/cgroup.log")): cgroup checks left out"

# The caller's limits: soft and hard, unless root here cannot raise a hard limit again (no
# CAP_SYS_RESOURCE, as in some containers), where the layer can restore the soft limits alone.
if (($(printf '%d' "0x$(field_of_status CapEff)") >> 24 & 1)); then
	limits=(--cpu=5:5 --nofile=64:64)
else
	log "root lacks CAP_SYS_RESOURCE here: the caller lowers soft limits alone"
	limits=(--cpu=5: --nofile=64:)
fi

# The helper as the caller's context leaves it. Any user may choose the idle scheduling
# and I/O classes and any timer slack for their own processes, and all three cross exec.
slack_ns=5000000000
in_context() { # ARG...
	# shellcheck disable=SC2016 # expanded by the inner shell
	net_in_client bash -c '
		[ -z "$1" ] || echo $$ >"$1/cgroup.procs"
		echo 900 >/proc/self/oom_score_adj
		limits=$2 slack=$3
		shift 3
		# shellcheck disable=SC2086 # the limits are words
		exec chrt --idle 0 ionice -c3 python3 -c "
import ctypes, os, sys
PR_SET_TIMERSLACK = 29
if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_TIMERSLACK, ctypes.c_ulong(int(sys.argv[1])), 0, 0, 0):
    sys.exit(\"prctl: \" + os.strerror(ctypes.get_errno()))
os.execvp(sys.argv[2], sys.argv[2:])" "$slack" nice -n 19 taskset -c 0 prlimit $limits -- "$@"
	' context "$cg" "${limits[*]}" "$slack_ns" "$helper" "$@" >>"$QV_RUN/helper.log" 2>&1
}


# One attribute of a process's context as it reads from outside.
attribute() { # ATTRIBUTE PID
	case $1 in
	cpu-limit) field "/proc/$2/limits" "Max cpu time" | awk '{print $1}' ;;
	open-files) field "/proc/$2/limits" "Max open files" | awk '{print $1}' ;;
	nice) ps -o ni= -p "$2" | tr -d ' ' ;;
	oom-score-adj) cat "/proc/$2/oom_score_adj" ;;
	cpus) field "/proc/$2/status" "Cpus_allowed_list:" ;;
	# Whether its children reset theirs is PID 1's own matter.
	scheduling) chrt -p "$2" | sed -n 's/.*: //p' | sed 's/|SCHED_RESET_ON_FORK//' | paste -sd/ ;;
	io-priority) ionice -p "$2" ;;
	timer-slack) cat "/proc/$2/timerslack_ns" ;;
	session) ps -o sid= -p "$2" | tr -d ' ' ;;
	esac
}

# ATTRIBUTE WANTED: "init" for PID 1's value, "!VALUE" for anything but VALUE (the caller's
# where PID 1's is not the daemon's to keep), else that value. No client sets its CPU time;
# dhcpcd sets its own open files (with privilege separation).
wanted_context=(
	cpu-limit:init "open-files:!64" nice:0 oom-score-adj:0 cpus:init
	scheduling:init io-priority:init timer-slack:init "session:!$(attribute session $$)"
)
[ "$(attribute timer-slack 1)" != "$slack_ns" ] || skip "PID 1's timer slack is the caller's here"

check_daemon() { # NAME PID
	local name=$1 p=$2 row attr want got
	for row in "${wanted_context[@]}"; do
		attr=${row%%:*} want=${row#*:}
		got=$(attribute "$attr" "$p")
		case $want in
		init) [ "$got" = "$(attribute "$attr" 1)" ] || fail "$name's $attr is $got, PID 1's $(attribute "$attr" 1)" ;;
		!*) [ "$got" != "${want#!}" ] || fail "$name has its caller's $attr $got" ;;
		*) [ "$got" = "$want" ] || fail "$name's $attr is $got, not $want" ;;
		esac
	done
	if [ -n "$cg" ] && grep -qx "0::/$QV_ID" "/proc/$p/cgroup"; then
		fail "$name is in the user's cgroup"
	fi
}

declare -A pidfile=([vc0]=$QV_C_RUN/dhclient.vc0.pid [vc1]=$QV_C_RUN/dhcpcd/vc1-4.pid)
declare -A name=([vc0]=dhclient [vc1]=dhcpcd)
declare -A daemon=()
for ifc in vc0 vc1; do
	idx=$(net_ifindex "$ifc")
	old=$(cat "${pidfile[$ifc]}")
	in_context release "$idx" || fail "the helper's release of $ifc failed: $(tail -n 3 "$QV_RUN/helper.log")"
	in_context renew "$idx" || fail "the helper's renew of $ifc failed: $(tail -n 3 "$QV_RUN/helper.log")"
	net_wait_address "$ifc" 10 || fail "$ifc has no address after the renewal"
	p=$(poll 5 net_live_pid_in "${pidfile[$ifc]}") || {
		fail "no ${name[$ifc]} runs on $ifc after the renewal"
		continue
	}
	[ "$p" != "$old" ] || fail "the ${name[$ifc]} of $ifc was not started again"
	proc_track "$p"
	daemon[$ifc]=$p
	check_daemon "${name[$ifc]} of $ifc" "$p"
done

if [ -n "$cg" ]; then
	net_in_client sh -c "echo 1 >$cg/cgroup.freeze; echo 1 >$cg/cgroup.kill"
	sleep 0.5
	for ifc in "${!daemon[@]}"; do
		! proc_gone "${daemon[$ifc]}" || fail "killing the user's cgroup ended the ${name[$ifc]} of $ifc"
		[ "$(awk '{print $3}' "/proc/${daemon[$ifc]}/stat" 2>/dev/null)" != T ] ||
			fail "freezing the user's cgroup stopped the ${name[$ifc]} of $ifc"
	done
fi
checks_failed && sed 's/^/  helper: /' "$QV_RUN/helper.log"
checks_done "daemons started again by the helper have the system's context, not the caller's"
