#!/usr/bin/env bash
# Runs a test program as an unprivileged user: root writes through read-only files, so a
# store that refuses writes can only be had without root.
# Usage: unprivileged.sh PROGRAM [ARGS...] (as root, from a copy the user nobody can read)
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
# shellcheck source=../lib/testlib.sh
source "$(dirname "$0")/../lib/testlib.sh"
need_tools setpriv
program=$(readable_copy "$1")
shift
home=$QV_TMP/home
mkdir "$home"
chmod 755 "$QV_TMP"
chown nobody:nogroup "$home"
HOME=$home XDG_RUNTIME_DIR=$home setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$program" "$@"
