#!/usr/bin/env bash
# `cmake --install` of the build (default prefix /usr/local) into a scratch DESTDIR: the
# helper's polkit action must land where polkitd reads actions (/usr/share/polkit-1/actions),
# not under the prefix, or pkexec never knows the helper; the program and the helper follow
# the prefix. Needs no root: nothing is installed on the machine.
# Usage: prefix_test.sh BUILD_DIR
set -euo pipefail
# shellcheck source=../lib/testlib.sh
source "$(dirname "$0")/../lib/testlib.sh"
build=${1:?usage: prefix_test.sh BUILD_DIR}
need_tools cmake

# The build's own settings: the prefix it was configured with (/usr/local by default) and
# the helper's path, which the action names.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cached CMAKE_INSTALL_PREFIX)
helper=$(cached IPHLP_HELPER)
actions=$(cached IPHLP_POLKIT_ACTIONS_DIR)
[ "$actions" = /usr/share/polkit-1/actions ] ||
  skip "the build installs polkit actions into $actions by choice"

dest=$QV_TMP/dest
DESTDIR=$dest cmake --install "$build" >"$QV_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -n 5 "$QV_TMP/install.log")"
policy=$dest$actions/org.example.quorvel.dhcp.policy
[ -f "$policy" ] ||
  fail "the polkit action is not in $actions: $(cd "$dest" && find . -name '*.policy')"
if [ "$prefix" != /usr ]; then
  [ -z "$(find "$dest$prefix" -path '*polkit-1*' -print -quit)" ] ||
    fail "a polkit folder was installed under $prefix, where polkitd does not look"
fi
for f in "$prefix/bin/quorvel" "$helper"; do
  [ -x "$dest$f" ] || fail "$f was not installed"
done
grep -qF ">$helper<" "$policy" || fail "the polkit action does not name the helper $helper"
# An administrator's password, remembered a short while, from an active local session only:
# an inactive or remote session gets nothing.
for rule in "allow_any>no<" "allow_inactive>no<" "allow_active>auth_admin_keep<"; do
  grep -qF "<$rule" "$policy" || fail "the polkit action's defaults lack <$rule"
done
echo "polkit action in $actions; program and helper under $prefix"
