#!/usr/bin/env bash
# The Debian package as a user meets it: built with scripts/package, installed with
# apt-get, started as an unprivileged user (nobody) the way a launcher does (the desktop
# file's Exec line, in Xvfb with openbox and a session bus), its window checked (its own
# taskbar entry, class, icon), its polkit action known to pkaction, a release and a renew
# of a test network's link (dhcpcd) clicked in the dialog and done through the installed
# helper with polkit allowing the user by a rule. Then apt-get purge: every path the package
# installed is gone and the installed packages are as before. The package is purged and any
# package it pulled in removed also when a step fails.
# usage: install_test.sh [PREBUILT_DEB]   (without it, scripts/package builds one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
command -v apt-get >/dev/null || { echo "SKIP: not a Debian system (no apt-get)"; exit 77; }
# The test network and its daemons (network namespaces, dnsmasq, dhcpcd, polkitd).
# shellcheck disable=SC1091 # checked on their own
. "$here/../netns/lib.sh" && . "$here/../netns/daemons.sh"
qv_require
[ -x /usr/lib/polkit-1/polkitd ] || qv_skip "polkitd not installed"
pkg=quorvel
app_id=org.example.Quorvel
user=nobody
if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: $pkg is installed on this machine already; the test installs and purges its own"
  exit 77
fi
# Other programs may be installing packages too: wait for dpkg's lock rather than fail.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | sort; }

before=$(mktemp)
packages >"$before"
listed=$(mktemp)
# Puts the machine back: the package purged, and what its installation pulled in removed.
purge_package() {
  local rc=$? extra
  set +e
  if dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^[ihrpt]'; then
    echo "[install] purging $pkg"
    apt_get purge "$pkg" >/dev/null
  fi
  extra=$(comm -13 <(awk '$1 == "ii" {print $2}' "$before" | sort) \
    <(packages | awk '$1 == "ii" {print $2}' | sort))
  if [ -n "$extra" ]; then
    echo "[install] removing what the installation pulled in: $extra"
    # shellcheck disable=SC2086 # one package name a word
    apt_get purge $extra >/dev/null
  fi
  rm -f "$before" "$listed"
  return $rc
}
trap purge_package EXIT

deb=${1:-}
if [ -z "$deb" ]; then
  "$top/scripts/package"
  deb=$top/dist/${pkg}_$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)_$(dpkg-architecture -q DEB_HOST_ARCH).deb
fi
deb=$(realpath "$deb")
apt_get install "$deb" >/dev/null
dpkg -L "$pkg" >"$listed"
desktop=/usr/share/applications/$app_id.desktop
icon=/usr/share/icons/hicolor/32x32/apps/$app_id.png
for f in /usr/bin/quorvel /usr/libexec/quorvel/quorvel-dhcp-helper "$desktop" "$icon" \
  /usr/share/polkit-1/actions/org.example.quorvel.dhcp.policy; do
  grep -qx "$f" "$listed" || { echo "FAIL: the package did not install $f"; exit 1; }
done

# A test network whose link dhcpcd leases, a system bus with polkitd that knows the
# installed action and lets the user release and renew.
qv_init
trap 'qv_cleanup; purge_package' EXIT # qv_init sets its own
qv_add_pair 0
server_start 0
dhcpcd_start vc0 || qv_die "dhcpcd got no lease on vc0"
wait_for_address vc0 5 "$(qv_net 0)." || qv_die "vc0 has no address"
qv_bus_start
polkit_start 'polkit.addRule(function(action, subject) {
    if (subject.user == "'"$user"'" && action.id == "org.example.quorvel.dhcp")
        return polkit.Result.YES;
});'
in_client_as "$user" pkaction --verbose --action-id org.example.quorvel.dhcp >"$QV_RUN/pkaction.out" 2>&1 ||
  qv_die "pkaction does not know the action: $(cat "$QV_RUN/pkaction.out")"
grep -q 'org.freedesktop.policykit.exec.path -> /usr/libexec/quorvel/quorvel-dhcp-helper' \
  "$QV_RUN/pkaction.out" || qv_die "the action does not name the installed helper: $(cat "$QV_RUN/pkaction.out")"

# Started as a launcher does: the Exec line of the installed desktop file, in a session
# with its own session bus.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
case "$exec_line" in *%* | *\"* | *\'* | *\\*) qv_die "Exec line too rich for this test: $exec_line" ;; esac
mkdir -p "$QV_RUN/config"
chown "$user" "$QV_RUN/config"
qv_desktop_start
x() { DISPLAY=$QV_DISPLAY "$@"; }
# shellcheck disable=SC2086 # the Exec line is split into words as a launcher does
in_client_gui --as "$user" env -i PATH=/usr/bin:/bin HOME=/nonexistent TZ=UTC \
  DISPLAY="$QV_DISPLAY" XDG_CONFIG_HOME="$QV_RUN/config" \
  dbus-run-session -- $exec_line >"$QV_RUN/quorvel.log" 2>&1 &
qv_record_pid $!
win=""
for _ in $(seq 150); do
  win=$(x xdotool search --onlyvisible --name '^IP Configuration$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || qv_die "the dialog did not appear: $(cat "$QV_RUN/quorvel.log")"
sleep 0.5
app_pid=$(x xdotool getwindowpid "$win")
qv_record_pid "$app_pid"
[ "$(readlink "/proc/$app_pid/exe")" = /usr/bin/quorvel ] ||
  qv_die "the window belongs to $(readlink "/proc/$app_pid/exe"), not the installed program"
[ "$(stat -c %U "/proc/$app_pid")" = "$user" ] || qv_die "the program does not run as $user"
x xprop -notype -id "$win" -f _NET_WM_ICON 32c >"$QV_RUN/window.props"
python3 "$top/tests/e2e/window_check.py" app-window "$QV_RUN/window.props" "$desktop" "$icon" ||
  qv_die "the installed program's window does not match its desktop file"

# Release and renew clicked as the user: pkexec, polkit's rule, the installed helper.
click_button() { # X Y W H, in dialog units of the 251 x 322 template
  eval "$(x xdotool getwindowgeometry --shell "$win")"
  x xdotool mousemove --window "$win" $(((($1 + $3 / 2) * WIDTH) / 251)) \
    $(((($2 + $4 / 2) * HEIGHT) / 322)) click 1
}
click_button 51 300 42 14 # 释放[&s]
wait_no_address vc0 20 || qv_die "Release as $user left the address on vc0"
server_wait_log 0 'DHCPRELEASE' 5 || qv_die "the server heard no RELEASE"
sleep 1
click_button 96 300 42 14 # 刷新[&n]
wait_for_address vc0 30 "$(qv_net 0)." || qv_die "Renew as $user brought no address back"
x xdotool windowactivate --sync "$win" key --clearmodifiers Escape
qv_wait_gone 10 "$app_pid" || qv_die "Esc did not end the dialog"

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
[ ${#left[@]} -eq 0 ] || qv_die "left after purge: ${left[*]}"
[ ! -e /var/lib/dpkg/info/$pkg.list ] || qv_die "dpkg still lists $pkg"
diff <(grep -v " $pkg " "$before") <(packages) >"$QV_RUN/packages.diff" ||
  qv_die "the installed packages changed: $(cat "$QV_RUN/packages.diff")"
echo "PASS: installed, started from the launcher as $user, released and renewed through the helper, purged clean"
