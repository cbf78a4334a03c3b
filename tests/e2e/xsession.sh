# shellcheck shell=bash
# Kept for scripts written against it: the X session comes from tests/lib (x_start).
# shellcheck source=../lib/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/lib.sh"
xsession_start() { x_start "$@"; }
xsession_stop() { :; } # the library stops what it started when the script exits
