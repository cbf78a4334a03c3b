#!/bin/sh
# Runs a test program as an unprivileged user: root writes through read-only files, so a
# store that refuses writes can only be had without root.
# Usage: unprivileged.sh PROGRAM [ARGS...]
set -eu
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 77; }
home=$(mktemp -d)
chown nobody:nogroup "$home"
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_RUNTIME_DIR=$home setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
