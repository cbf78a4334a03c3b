# shellcheck shell=bash
# The verbs every test script shares: fail, skip, wait with a bound, clean up at exit,
# and the processes a test started. Sourced through testlib.sh.
#
# fail: the test failed (a check, or a tool that scripts/deps.sh installs is missing):
#       "FAIL: ..." on stderr, exit 1.
# skip: the test cannot run on this machine for a reason outside the project (not root,
#       no network namespaces): "SKIP: ...", exit 77, which ctest counts as skipped.

QV_SKIP_STATUS=77

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# For a script whose checks are a table: from here on fail reports a failed check and the
# script goes on, so that one failure hides none of the others; checks_done ends it.
keep_going() {
	QV_CHECKS_FAILED=0
	# shellcheck disable=SC2317 # called as every script's fail from then on
	fail() {
		echo "FAIL: $*"
		QV_CHECKS_FAILED=1
	}
}
checks_failed() { [ "${QV_CHECKS_FAILED:-0}" != 0 ]; }
checks_done() { # OK_MESSAGE
	checks_failed && exit 1
	echo "ok: $1"
	exit 0
}

skip() {
	echo "SKIP: $*"
	exit "$QV_SKIP_STATUS"
}

# Every tool named must be there: the test group of scripts/deps.sh installs them.
need_tools() { # COMMAND...
	local t
	for t in "$@"; do
		command -v "$t" >/dev/null || fail "$t is not installed (scripts/deps.sh test installs it)"
	done
}

need_root() { # WHY
	[ "$(id -u)" -eq 0 ] || skip "needs root ($1)"
}

# A program the build makes: its absence is a broken build, not a reason to skip.
need_built() { # PATH...
	local f
	for f in "$@"; do
		[ -x "$f" ] || fail "$f is not built"
	done
}

log() { echo "[${QV_LOG_TAG:-test}] $*" >&2; }

# --- time and polling --------------------------------------------------------------------

now_ms() {
	local t=${EPOCHREALTIME//[.,]/}
	echo $((t / 1000))
}

# Seconds, possibly with a fraction ("0.5"), as milliseconds.
seconds_ms() { # SECONDS
	local i=${1%%.*} f
	f=${1#"$i"}
	f=${f#.}000
	echo $((10#${i:-0} * 1000 + 10#${f:0:3}))
}

# Runs CMD until it succeeds, every 50 ms, for at most TIMEOUT seconds (a fraction is fine);
# returns 1 when the time is up. CMD runs at least once and once more at the deadline.
poll() { # TIMEOUT CMD...
	local deadline
	deadline=$(($(now_ms) + $(seconds_ms "$1")))
	shift
	while :; do
		"$@" && return 0
		[ "$(now_ms)" -ge "$deadline" ] && break
		sleep 0.05
	done
	"$@"
}

# poll, but gives up as soon as process PID has ended (a daemon that died will not start).
poll_alive() { # TIMEOUT PID CMD...
	local timeout=$1
	shift
	poll "$timeout" qv_done_or_gone "$@" && "${@:2}"
}
qv_done_or_gone() { "${@:2}" || proc_gone "$1"; }

# --- clean-up ----------------------------------------------------------------------------

# Shell commands run when the script exits, last registered first, whatever the exit status;
# QV_EXIT_STATUS holds that status meanwhile. Scripts register here instead of setting an
# EXIT trap of their own, which would replace this one.
# A subshell ( ... ) that registers gets the trap too, and runs only its own commands.
QV_AT_EXIT=()
at_exit() { # SHELL_COMMAND
	QV_AT_EXIT+=("$BASHPID:$1")
	trap qv_run_at_exit EXIT
}

# Runs the registered commands now, once; for a script whose own EXIT trap replaced ours.
run_at_exit_now() {
	local i entry
	for ((i = ${#QV_AT_EXIT[@]} - 1; i >= 0; i--)); do
		entry=${QV_AT_EXIT[i]}
		[ "${entry%%:*}" = "$BASHPID" ] && eval "${entry#*:}"
	done
	QV_AT_EXIT=()
}

qv_run_at_exit() {
	QV_EXIT_STATUS=$?
	set +e
	trap - EXIT
	run_at_exit_now
	exit "$QV_EXIT_STATUS"
}
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The script's scratch folder, gone at exit.
QV_TMP=$(mktemp -d)
# shellcheck disable=SC2016 # expanded at exit
at_exit 'rm -rf "$QV_TMP"'

# A copy of a built program that any user can run, for a test that runs it as an
# unprivileged user: a checkout in a home folder (mode 0700, as Debian 13 makes them) leaves
# the build readable by its owner alone, and the run would fail with "Permission denied".
# Prints the copy's path: the program's own name in a folder of QV_TMP that anyone can
# read (QV_TMP itself only entered), gone with QV_TMP.
readable_copy() { # PROGRAM
	local dir=$QV_TMP/readable
	mkdir -p "$dir"
	chmod 711 "$QV_TMP"
	chmod 755 "$dir"
	install -m 755 "$1" "$dir/" || fail "cannot copy $1 for other users"
	printf '%s\n' "$dir/${1##*/}"
}

# --- processes ---------------------------------------------------------------------------

# Start time in clock ticks since boot: with the pid it names a process unambiguously, so a
# recycled pid is never signalled.
proc_start_time() { # PID
	local stat
	stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
	stat=${stat##*) }
	# shellcheck disable=SC2086 # the fields, split on purpose
	set -- $stat
	echo "${20}"
}

# A stopped process can stay a zombie for seconds (PID 1 reaps late): that counts as gone.
proc_gone() { # PID
	local stat
	stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
	stat=${stat##*) }
	[ "${stat%% *}" = Z ]
}

procs_gone() { # PID...
	local p
	for p in "$@"; do proc_gone "$p" || return 1; done
}

proc_wait_gone() { # TIMEOUT PID...
	local timeout=$1
	shift
	poll "$timeout" procs_gone "$@"
}

# TERM, then KILL after 3 s.
proc_stop() { # PID...
	[ $# -gt 0 ] || return 0
	kill -TERM "$@" 2>/dev/null
	proc_wait_gone 3 "$@" && return 0
	kill -KILL "$@" 2>/dev/null
	proc_wait_gone 2 "$@"
}

# Remembers a process this script started; it is stopped at exit if it still runs.
# Kept in a file, so that a start inside a subshell is remembered too.
proc_track() { # PID
	local start
	start=$(proc_start_time "$1") || return 0
	echo "$1 $start" >>"$QV_TMP/pids"
}

# The tracked processes still running, the last started first.
proc_tracked_live() {
	local pid start
	[ -f "$QV_TMP/pids" ] || return 0
	tac "$QV_TMP/pids" | while read -r pid start; do
		[ "$(proc_start_time "$pid")" = "$start" ] && ! proc_gone "$pid" && echo "$pid"
	done
}

proc_stop_tracked() {
	local pids pid
	pids=$(proc_tracked_live)
	# shellcheck disable=SC2086 # a list of pids
	proc_stop $pids
	[ -f "$QV_TMP/pids" ] || return 0
	while read -r pid _; do
		wait "$pid" 2>/dev/null
	done <"$QV_TMP/pids"
	: >"$QV_TMP/pids"
}
# Registered now, so it runs after everything registered later (the folder goes last).
at_exit proc_stop_tracked

# Starts CMD in the background with its output in LOG and tracks it; BG_PID is its pid.
start_bg() { # LOG CMD...
	local out=$1
	shift
	"$@" >>"$out" 2>&1 &
	BG_PID=$!
	proc_track "$BG_PID"
}

# Waits (at most TIMEOUT seconds) for a child of this shell to end; its exit status is then
# in EXIT_STATUS.
# shellcheck disable=SC2034 # EXIT_STATUS is for the caller
wait_exit() { # PID [TIMEOUT]
	proc_wait_gone "${2:-10}" "$1" || return 1
	EXIT_STATUS=0
	wait "$1" || EXIT_STATUS=$?
}
