#!/usr/bin/env bash
# `cmake --install` of the build (default prefix /usr/local) into a scratch DESTDIR: the
# helper's polkit action must land where polkitd reads actions (/usr/share/polkit-1/actions),
# not under the prefix, or pkexec never knows the helper; the program and the helper follow
# the prefix. Needs no root: nothing is installed on the machine. A build configured with its
# defaults lets nothing in the environment name the helper or shorten a limit; one that does
# (a test build, QUORVEL_TEST_OVERRIDES) refuses to install, with the reason: its paths are
# then checked by its folders' own install scripts.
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

source=$(cached CMAKE_HOME_DIRECTORY)

# A tree configured with every default has no overrides.
cmake -S "$source" -B "$QV_TMP/default" >"$QV_TMP/default.log" 2>&1 ||
  fail "configuring with the defaults failed: $(tail -n 5 "$QV_TMP/default.log")"
grep -qx 'QUORVEL_TEST_OVERRIDES:BOOL=OFF' "$QV_TMP/default/CMakeCache.txt" ||
  fail "a default build has $(grep '^QUORVEL_TEST_OVERRIDES:' "$QV_TMP/default/CMakeCache.txt")"
! grep -q 'IPHLP_TEST_OVERRIDES\|IPHLP_HELPER_ENV' "$QV_TMP/default/compile_commands.json" ||
  fail "a default build compiles the layer with its test overrides"

dest=$QV_TMP/dest
if [ "$(cached QUORVEL_TEST_OVERRIDES)" = ON ]; then
  ! DESTDIR=$dest cmake --install "$build" >"$QV_TMP/install.log" 2>&1 ||
    fail "a build with test overrides was installed"
  grep -q 'QUORVEL_TEST_OVERRIDES=ON.*it is not installed' <(tr -s '[:space:]' ' ' <"$QV_TMP/install.log") ||
    fail "installing a build with test overrides does not say why it fails: $(tail -n 5 "$QV_TMP/install.log")"
  [ -z "$(find "$dest" -type f -print -quit 2>/dev/null)" ] ||
    fail "installing a build with test overrides left $(find "$dest" -type f)"
  for folder in platform/iphlp ctl; do
    DESTDIR=$dest cmake -P "$build/$folder/cmake_install.cmake" >>"$QV_TMP/install.log" 2>&1 ||
      fail "installing $folder failed: $(tail -n 5 "$QV_TMP/install.log")"
  done
  programs=("$prefix/bin/quorvelctl" "$helper")
else
  DESTDIR=$dest cmake --install "$build" >"$QV_TMP/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$QV_TMP/install.log")"
  programs=("$prefix/bin/quorvel" "$prefix/bin/quorvelctl" "$helper")
fi
policy=$dest$actions/org.example.quorvel.dhcp.policy
[ -f "$policy" ] ||
  fail "the polkit action is not in $actions: $(cd "$dest" && find . -name '*.policy')"
if [ "$prefix" != /usr ]; then
  [ -z "$(find "$dest$prefix" -path '*polkit-1*' -print -quit)" ] ||
    fail "a polkit folder was installed under $prefix, where polkitd does not look"
fi
for f in "${programs[@]}"; do
  [ -x "$dest$f" ] || fail "$f was not installed"
done
grep -qF ">$helper<" "$policy" || fail "the polkit action does not name the helper $helper"
# An administrator's password, remembered a short while, from an active local session only:
# an inactive or remote session gets nothing.
for rule in "allow_any>no<" "allow_inactive>no<" "allow_active>auth_admin_keep<"; do
  grep -qF "<$rule" "$policy" || fail "the polkit action's defaults lack <$rule"
done
echo "polkit action in $actions; program and helper under $prefix"
