#!/usr/bin/env bash
# The daemons the privileged helper starts again are the system's, not its caller's. The
# helper runs as pkexec leaves it: in a process context its caller chose, with a CPU-time
# and open-files limit, nice 19, oom_score_adj 900, one CPU, and inside a cgroup an
# unprivileged user owns. A renewal starts root's dhclient (vc0) and dhcpcd (vc1) again;
# each new daemon must have PID 1's limits and CPUs, nice 0, oom_score_adj 0, a session of
# its own and none of the user's cgroup, and must survive the user killing that cgroup.
# usage: context_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
helper=$(qv_built "${1:?usage: context_test.sh PATH_TO_QUORVEL_DHCP_HELPER}")
need_tools prlimit taskset nice
qv_init

qv_served_pairs 0 1
qv_leased dhclient 0
qv_leased dhcpcd 1

keep_going

# The user's cgroup, in the client host's own view of the cgroup v2 hierarchy (its /sys is
# the one `ip netns exec` mounted, without the machine's cgroup mounts).
field() { # FILE LABEL: the rest of the line that starts with LABEL
	sed -n "s/^$2[[:space:]]*//p" "$1"
}
field_of_status() { field /proc/self/status "$1:"; }

cg=
if in_client mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 /sys/fs/cgroup 2>"$QV_RUN/cgroup.log"; then
	cg=/sys/fs/cgroup/$QV_ID
	if in_client mkdir "$cg" 2>>"$QV_RUN/cgroup.log"; then
		at_exit "in_client rmdir $cg 2>/dev/null || true"
		in_client chown nobody "$cg" "$cg/cgroup.procs" "$cg/cgroup.freeze" "$cg/cgroup.kill"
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

# The helper as the caller's context leaves it.
in_context() { # ARG...
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_client bash -c '
		[ -z "$1" ] || echo $$ >"$1/cgroup.procs"
		echo 900 >/proc/self/oom_score_adj
		limits=$2
		shift 2
		# shellcheck disable=SC2086 # the limits are words
		exec nice -n 19 taskset -c 0 prlimit $limits -- "$@"
	' context "$cg" "${limits[*]}" "$helper" "$@" >>"$QV_RUN/helper.log" 2>&1
}


check_daemon() { # NAME PID
	local name=$1 p=$2 mine init
	# No client sets its CPU time; dhcpcd sets its own open files (with privilege separation).
	mine=$(field "/proc/$p/limits" "Max cpu time" | awk '{print $1}')
	init=$(field /proc/1/limits "Max cpu time" | awk '{print $1}')
	[ "$mine" = "$init" ] || fail "$name's CPU time limit is $mine, PID 1's $init"
	mine=$(field "/proc/$p/limits" "Max open files" | awk '{print $1}')
	[ "$mine" != 64 ] || fail "$name has its caller's limit of 64 open files"
	[ "$(ps -o ni= -p "$p" | tr -d ' ')" = 0 ] || fail "$name runs at nice $(ps -o ni= -p "$p")"
	[ "$(cat "/proc/$p/oom_score_adj")" = 0 ] || fail "$name's oom_score_adj is $(cat "/proc/$p/oom_score_adj")"
	mine=$(field "/proc/$p/status" "Cpus_allowed_list:")
	init=$(field /proc/1/status "Cpus_allowed_list:")
	[ "$mine" = "$init" ] || fail "$name may run on CPUs $mine, PID 1 on $init"
	[ "$(ps -o sid= -p "$p" | tr -d ' ')" != "$(ps -o sid= -p $$ | tr -d ' ')" ] ||
		fail "$name is in the test's session"
	if [ -n "$cg" ] && grep -qx "0::/$QV_ID" "/proc/$p/cgroup"; then
		fail "$name is in the user's cgroup"
	fi
}

declare -A pidfile=([vc0]=$QV_C_RUN/dhclient.vc0.pid [vc1]=$QV_C_RUN/dhcpcd/vc1-4.pid)
declare -A name=([vc0]=dhclient [vc1]=dhcpcd)
declare -A daemon=()
for ifc in vc0 vc1; do
	idx=$(qv_ifindex "$ifc")
	old=$(cat "${pidfile[$ifc]}")
	in_context release "$idx" || fail "the helper's release of $ifc failed: $(tail -n 3 "$QV_RUN/helper.log")"
	in_context renew "$idx" || fail "the helper's renew of $ifc failed: $(tail -n 3 "$QV_RUN/helper.log")"
	wait_for_address "$ifc" 10 || fail "$ifc has no address after the renewal"
	p=$(poll 5 qv_live_pid_in "${pidfile[$ifc]}") || {
		fail "no ${name[$ifc]} runs on $ifc after the renewal"
		continue
	}
	[ "$p" != "$old" ] || fail "the ${name[$ifc]} of $ifc was not started again"
	proc_track "$p"
	daemon[$ifc]=$p
	check_daemon "${name[$ifc]} of $ifc" "$p"
done

if [ -n "$cg" ]; then
	in_client sh -c "echo 1 >$cg/cgroup.freeze; echo 1 >$cg/cgroup.kill"
	sleep 0.5
	for ifc in "${!daemon[@]}"; do
		! proc_gone "${daemon[$ifc]}" || fail "killing the user's cgroup ended the ${name[$ifc]} of $ifc"
		[ "$(awk '{print $3}' "/proc/${daemon[$ifc]}/stat" 2>/dev/null)" != T ] ||
			fail "freezing the user's cgroup stopped the ${name[$ifc]} of $ifc"
	done
fi
checks_failed && sed 's/^/  helper: /' "$QV_RUN/helper.log"
checks_done "daemons started again by the helper have the system's context, not the caller's"
