# shellcheck shell=bash
# Kept for scripts written against it: the X session comes from tests/lib (x_start).
# shellcheck source=../lib/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/lib.sh"
xsession_start() { x_start "$@"; }
# For a script whose own EXIT trap calls it: ends APP_PID and what the library started.
xsession_stop() {
	[ -z "${APP_PID:-}" ] || kill "$APP_PID" 2>/dev/null || true
	set +e
	run_at_exit_now
}
