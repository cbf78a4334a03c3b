#!/usr/bin/env bash
# The Debian package as a user meets it: built with scripts/package, installed with
# apt-get, started as an unprivileged user (nobody) the way a launcher does (the desktop
# file's Exec line, in Xvfb with openbox and a session bus), its window checked (its own
# taskbar entry, class, icon), its polkit action known to pkaction, a release and a renew
# of a test network's link (dhcpcd) clicked in the dialog and done through the installed
# helper with polkit allowing the user by a rule (never through a helper the user's
# environment names). Then apt-get purge: every path the package installed is gone and the
# installed packages are as before. The package is purged and any package it pulled in
# removed also when a step fails or the test is stopped by a signal; after a run killed
# outright (SIGKILL), the next run does it first.
# usage: install_test.sh [PREBUILT_DEB]   (without it, scripts/package builds one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# The test network and its daemons (network namespaces, dnsmasq, dhcpcd, polkitd).
# shellcheck source=../netns/lib.sh
. "$here/../netns/lib.sh"
# shellcheck source=../netns/daemons.sh
. "$here/../netns/daemons.sh"
need_root "installing a package"
command -v apt-get >/dev/null || skip "not a Debian system (no apt-get)"
qv_require
need_tools pkaction dbus-run-session python3
[ -x /usr/lib/polkit-1/polkitd ] || fail "polkitd is not installed (scripts/deps.sh test installs it)"
pkg=quorvel
app_id=org.example.Quorvel
user=nobody
# Other programs may be installing packages too: wait for dpkg's lock rather than fail.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | sort; }
installed_names() { packages | awk '$1 == "ii" {print $2}'; }
# A snapshot of the installed packages at FILE, there only once complete.
packages_to() { # FILE
  packages >"$1.new"
  mv "$1.new" "$1"
}

# What a run installs is written down in this folder of root's before it installs: the
# snapshot before installing and, once installed, what the installation pulled in. Its
# clean-up purges by it; a run killed outright (a timeout of ctest sends SIGKILL) runs
# none, and the next run purges by what it left.
state=/var/tmp/quorvel-install-test
state_is_roots() { [ -d "$state" ] && ! [ -L "$state" ] && [ "$(stat -c %u:%a "$state")" = 0:700 ]; }
# Puts the machine back: the package purged, and what its installation pulled in removed.
# Only packages that came after the snapshot taken just before the installation count:
# others may install packages on this machine meanwhile, and theirs stay. For a run that
# was killed outright while installing, what it pulled in is unknown: only the package goes.
purge_package() { # [LEFT_BY_DEAD_RUN]
  local extra=""
  [ -s "$state/installing" ] || return 0
  if dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^[ihrpt]'; then
    echo "[install] purging $pkg"
    apt_get purge "$pkg" >/dev/null || return 1
  fi
  if [ -f "$state/pulled" ]; then
    extra=$(comm -12 <(sort "$state/pulled") <(installed_names | sort))
  elif [ -z "${1:-}" ]; then
    extra=$(comm -13 <(awk '$1 == "ii" {print $2}' "$state/installing" | sort) <(installed_names | sort))
  else
    echo "[install] that run died while installing: what $pkg pulled in, if anything, stays"
  fi
  if [ -n "$extra" ]; then
    echo "[install] removing what the installation pulled in: $extra"
    # shellcheck disable=SC2086 # one package name a word
    apt_get purge $extra >/dev/null || return 1
  fi
}

if [ -e "$state" ] || [ -L "$state" ]; then
  state_is_roots || fail "$state is not a folder of root's own (mode 700); remove it"
  owner=$(cat "$state/owner" 2>/dev/null || true)
  # shellcheck disable=SC2086 # pid and start time
  [ -z "$owner" ] || [ "$(proc_start_time ${owner% *})" != "${owner#* }" ] ||
    skip "another run of this test (pid ${owner% *}) is installing $pkg"
  echo "[install] a run (pid ${owner% *}) ended without its clean-up: purging what it installed"
  purge_package dead || fail "cannot purge what the earlier run installed"
  rm -rf "$state"
fi
if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
  skip "$pkg is installed on this machine already; the test installs and purges its own"
fi
mkdir -m 700 "$state" 2>/dev/null || skip "another run of this test started at the same time"
echo "$$ $(proc_start_time $$)" >"$state/owner"
# Registered before anything is installed and before the test network exists: clean-up
# runs last registered first, so the network and every process of the test (the installed
# program among them) are stopped first, then the package goes; the record goes only with
# the package.
# shellcheck disable=SC2016 # expanded at exit
at_exit 'purge_package && rm -rf "$state"'

before=$QV_TMP/packages.before
packages_to "$before"
listed=$QV_TMP/package.list
deb=${1:-}
if [ -z "$deb" ]; then
  "$top/scripts/package"
  deb=$top/$("$top/scripts/package" --name)
fi
deb=$(realpath "$deb")
packages_to "$state/installing"
apt_get install "$deb" >/dev/null
comm -13 <(awk '$1 == "ii" {print $2}' "$state/installing" | sort) <(installed_names | sort) |
  grep -vx "$pkg" >"$state/pulled.new" || true
mv "$state/pulled.new" "$state/pulled"
dpkg -L "$pkg" >"$listed"
desktop=/usr/share/applications/$app_id.desktop
icon=/usr/share/icons/hicolor/32x32/apps/$app_id.png
for f in /usr/bin/quorvel /usr/libexec/quorvel/quorvel-dhcp-helper "$desktop" "$icon" \
  /usr/share/polkit-1/actions/org.example.quorvel.dhcp.policy /usr/bin/quorvelctl \
  /usr/share/man/man1/quorvelctl.1.gz /usr/share/bash-completion/completions/quorvelctl; do
  grep -qx "$f" "$listed" || fail "the package did not install $f"
done
man -w quorvelctl >/dev/null 2>&1 || fail "man does not find quorvelctl's manual page"
# shellcheck disable=SC2016 # expanded by the inner shell
bash -c '. /usr/share/bash-completion/completions/quorvelctl
  COMP_WORDS=(quorvelctl re); COMP_CWORD=1; _quorvelctl; echo "${COMPREPLY[*]}"' >"$QV_TMP/completion" 2>&1
[ "$(cat "$QV_TMP/completion")" = "release renew" ] ||
  fail "the installed completion offers \"$(cat "$QV_TMP/completion")\" for \"re\""

# A test network whose link dhcpcd leases, a system bus with polkitd that knows the
# installed action and lets the user release and renew.
qv_init
qv_add_pair 0
server_start 0
dhcpcd_start vc0 || fail "dhcpcd got no lease on vc0"
wait_for_address vc0 5 "$(qv_net 0)." || fail "vc0 has no address"
qv_bus_start
polkit_start 'polkit.addRule(function(action, subject) {
    if (subject.user == "'"$user"'" && action.id == "org.example.quorvel.dhcp")
        return polkit.Result.YES;
});'
# The installed command line, as the user: vc0's lease as dhcpcd holds it.
in_client_as "$user" /usr/bin/quorvelctl --json vc0 >"$QV_RUN/quorvelctl.json" 2>&1 ||
  fail "quorvelctl --json vc0 failed: $(cat "$QV_RUN/quorvelctl.json")"
python3 - "$QV_RUN/quorvelctl.json" "$(qv_net 0)" <<'PY' || fail "quorvelctl --json: $(cat "$QV_RUN/quorvelctl.json")"
import json, sys
adapter = json.load(open(sys.argv[1]))["adapters"][0]
assert adapter["name"] == "vc0", adapter
assert adapter["dhcp_client"] == "dhcpcd", adapter
assert adapter["ip_address"].startswith(sys.argv[2] + "."), adapter
PY
in_client_as "$user" pkaction --verbose --action-id org.example.quorvel.dhcp >"$QV_RUN/pkaction.out" 2>&1 ||
  fail "pkaction does not know the action: $(cat "$QV_RUN/pkaction.out")"
grep -q 'org.freedesktop.policykit.exec.path -> /usr/libexec/quorvel/quorvel-dhcp-helper' \
  "$QV_RUN/pkaction.out" || fail "the action does not name the installed helper: $(cat "$QV_RUN/pkaction.out")"

# Started as a launcher does: the Exec line of the installed desktop file, in a session
# with its own session bus.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
case "$exec_line" in *%* | *\"* | *\'* | *\\*) fail "Exec line too rich for this test: $exec_line" ;; esac
mkdir -p "$QV_RUN/config"
chown "$user" "$QV_RUN/config"
# A user's environment names another helper, as a test build's may: the package's program
# runs only the installed one, which pkexec's rule allows; the planted one leaves a mark.
planted=$QV_RUN/planted-helper
printf '#!/bin/sh\ntouch %s.ran\n' "$planted" >"$planted"
chmod 755 "$planted"
qv_desktop_start
# shellcheck disable=SC2086 # the Exec line is split into words as a launcher does
in_client_gui --as "$user" env -i PATH=/usr/bin:/bin HOME=/nonexistent TZ=UTC \
  DISPLAY="$QV_DISPLAY" XDG_CONFIG_HOME="$QV_RUN/config" QUORVEL_DHCP_HELPER="$planted" \
  dbus-run-session -- $exec_line >"$QV_RUN/quorvel.log" 2>&1 &
proc_track $!
win=$(wait_window "IP Configuration" 15) || fail "the dialog did not appear: $(cat "$QV_RUN/quorvel.log")"
sleep 0.5
app_pid=$(xdotool getwindowpid "$win")
proc_track "$app_pid"
[ "$(readlink "/proc/$app_pid/exe")" = /usr/bin/quorvel ] ||
  fail "the window belongs to $(readlink "/proc/$app_pid/exe"), not the installed program"
[ "$(stat -c %U "/proc/$app_pid")" = "$user" ] || fail "the program does not run as $user"
xprop -notype -id "$win" -f _NET_WM_ICON 32c >"$QV_RUN/window.props"
python3 "$top/tests/e2e/window_check.py" app-window "$QV_RUN/window.props" "$desktop" "$icon" ||
  fail "the installed program's window does not match its desktop file"

# Release and renew clicked as the user: pkexec, polkit's rule, the installed helper.
dialog_release "$win" 0 20 "$user"
sleep 1
click_control "$win" IDD_QUORVEL_DIALOG IDC_RENEW
wait_for_address vc0 30 "$(qv_net 0)." || fail "Renew as $user brought no address back"
[ ! -e "$planted.ran" ] || fail "the installed program ran the helper its environment named"
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"

# Purge: every path the package installed is gone (a folder stays only while another
# package owns it or holds files in it), and the packages are as before.
apt_get purge "$pkg" >/dev/null
left=()
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  if [ -d "$path" ] && ! [ -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 && continue
    [ -n "$(ls -A "$path")" ] && continue
  fi
  left+=("$path")
done <"$listed"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
[ ! -e /var/lib/dpkg/info/$pkg.list ] || fail "dpkg still lists $pkg"
diff <(grep -v " $pkg " "$before") <(packages) >"$QV_RUN/packages.diff" ||
  fail "the installed packages changed: $(cat "$QV_RUN/packages.diff")"
echo "PASS: installed, started from the launcher as $user, released and renewed through the helper, purged clean"
