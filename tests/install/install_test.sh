#!/usr/bin/env bash
# The Debian packages as a user meets them: built with scripts/package, the command line's
# package (quorvelctl: no widgets, fonts or display server among its dependencies or in its
# program's libraries) installed alone with apt-get and asked for a test network's
# configuration as JSON, then purged. Then both, the dialog started as an unprivileged user
# (nobody) the way a launcher does (the desktop file's Exec line, in Xvfb with openbox and a
# session bus), its window checked (its own taskbar entry, class, icon), its polkit action
# known to pkaction, a release and a renew of the test network's link (dhcpcd) clicked in the
# dialog and done through the installed helper with polkit allowing the user by a rule (never
# through a helper the user's environment names). Then apt-get purge: every path the
# packages installed is gone and the installed packages are as before. The packages are
# purged and any package they pulled in removed also when a step fails or the test is
# stopped by a signal; after a run killed outright (SIGKILL), the next run does it first.
# usage: install_test.sh [QUORVELCTL_DEB QUORVEL_DEB]   (without them, scripts/package builds them)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# The test network and its daemons (network namespaces, dnsmasq, dhcpcd, polkitd).
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
# shellcheck source=../lib/network_daemons.sh
. "$here/../lib/network_daemons.sh"
need_root "installing a package"
command -v apt-get >/dev/null || skip "not a Debian system (no apt-get)"
net_require
need_tools pkaction dbus-run-session python3 readelf
[ -x /usr/lib/polkit-1/polkitd ] || fail "polkitd is not installed (scripts/deps.sh test installs it)"
ctl_pkg=quorvelctl
app_pkg=quorvel
pkgs=("$ctl_pkg" "$app_pkg")
app_id=org.example.Quorvel
user=nobody
# Other programs may be installing packages too: wait for dpkg's lock rather than fail.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600 "$@"; }
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | sort; }
installed_names() { packages | awk '$1 == "ii" {print $2}'; }
# The packages but the test's own, which dpkg may still remember once purged.
others() { grep -Ev " ($ctl_pkg|$app_pkg) " "$@"; } # [FILE]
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
# Puts the machine back: the packages purged, and what their installation pulled in removed.
# Only packages that came after the snapshot taken just before the installation count:
# others may install packages on this machine meanwhile, and theirs stay. For a run that
# was killed outright while installing, what it pulled in is unknown: only the packages go.
purge_package() { # [LEFT_BY_DEAD_RUN]
  local extra="" p present=()
  [ -s "$state/installing" ] || return 0
  for p in "${pkgs[@]}"; do
    if dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^[ihrpt]'; then
      present+=("$p")
    fi
  done
  if [ ${#present[@]} -gt 0 ]; then
    echo "[install] purging ${present[*]}"
    apt_get purge "${present[@]}" >/dev/null || return 1
  fi
  if [ -f "$state/pulled" ]; then
    extra=$(comm -12 <(sort "$state/pulled") <(installed_names | sort))
  elif [ -z "${1:-}" ]; then
    extra=$(comm -13 <(awk '$1 == "ii" {print $2}' "$state/installing" | sort) <(installed_names | sort))
  else
    echo "[install] that run died while installing: what it pulled in, if anything, stays"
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
    skip "another run of this test (pid ${owner% *}) is installing ${pkgs[*]}"
  echo "[install] a run (pid ${owner% *}) ended without its clean-up: purging what it installed"
  purge_package dead || fail "cannot purge what the earlier run installed"
  rm -rf "$state"
fi
for p in "${pkgs[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    skip "$p is installed on this machine already; the test installs and purges its own"
  fi
done
mkdir -m 700 "$state" 2>/dev/null || skip "another run of this test started at the same time"
echo "$$ $(proc_start_time $$)" >"$state/owner"
# Registered before anything is installed and before the test network exists: clean-up
# runs last registered first, so the network and every process of the test (the installed
# program among them) are stopped first, then the packages go; the record goes only with
# the packages.
# shellcheck disable=SC2016 # expanded at exit
at_exit 'purge_package && rm -rf "$state"'

before=$QV_TMP/packages.before
packages_to "$before"
listed=$QV_TMP/package.list
if [ $# -eq 0 ]; then
  "$top/scripts/package"
  mapfile -t debs < <("$top/scripts/package" --name)
  debs=("${debs[@]/#/$top/}")
else
  [ $# -eq 2 ] || fail "usage: install_test.sh [QUORVELCTL_DEB QUORVEL_DEB]"
  debs=("$@")
fi
ctl_deb=$(realpath "${debs[0]}")
app_deb=$(realpath "${debs[1]}")

# What each package says it is and needs, by its control file (dpkg -I): the command line's
# must install on a machine without a desktop, so nothing only the dialog needs goes with it.
field() { dpkg-deb -f "$1" "$2"; } # DEB FIELD
[ "$(field "$ctl_deb" Package)" = "$ctl_pkg" ] || fail "$ctl_deb is $(field "$ctl_deb" Package), not $ctl_pkg"
[ "$(field "$app_deb" Package)" = "$app_pkg" ] || fail "$app_deb is $(field "$app_deb" Package), not $app_pkg"
version=$(field "$ctl_deb" Version)
[ "$(field "$app_deb" Version)" = "$version" ] || fail "the packages' versions differ"
ctl_depends=$(field "$ctl_deb" Depends)
app_depends=$(field "$app_deb" Depends)
if grep -Eo 'libqt6(widgets|gui|opengl)[^ ,]*|fonts-[^ ,]*|qt6-wayland|xdg-utils|(^|, )quorvel( |,|$)' <<<"$ctl_depends"; then
  fail "$ctl_pkg depends on what only the dialog needs: $ctl_depends"
fi
grep -qw pkexec <<<"$ctl_depends" || fail "$ctl_pkg does not depend on pkexec, which its helper needs: $ctl_depends"
for want in "$ctl_pkg (= $version)" fonts-arphic-uming fonts-liberation2 qt6-wayland xdg-utils; do
  grep -qF "$want" <<<"$app_depends" || fail "$app_pkg does not depend on $want: $app_depends"
done
# The DHCP client the release installs by default comes first: Debian 13's is dhcpcd-base.
# shellcheck source=/dev/null
case $(. /etc/os-release && echo "${VERSION_ID:-}") in
12) first=isc-dhcp-client ;;
*) first=dhcpcd-base ;;
esac
[ "$(field "$ctl_deb" Recommends | cut -d' ' -f1)" = "$first" ] ||
  fail "$ctl_pkg recommends $(field "$ctl_deb" Recommends); $first should come first here"

# Installs DEBs, with a record of what the installation pulled in.
install_debs() { # DEB...
  packages_to "$state/installing"
  apt_get install "$@" >/dev/null
  comm -13 <(awk '$1 == "ii" {print $2}' "$state/installing" | sort) <(installed_names | sort) |
    grep -vxF -e "$ctl_pkg" -e "$app_pkg" >"$state/pulled.new" || true
  mv "$state/pulled.new" "$state/pulled"
}
has_files() { # PACKAGE PATH...
  local p=$1 f
  shift
  for f in "$@"; do
    grep -qx "$f" "$listed.$p" || fail "$p did not install $f"
  done
}

# A test network whose link dhcpcd leases.
net_init
net_add_pair 0
net_server_start 0
net_dhcpcd_start vc0 || fail "dhcpcd got no lease on vc0"
net_wait_address vc0 5 "$(net_subnet 0)." || fail "vc0 has no address"

# The command line alone: its files, a program without Qt's widgets or GUI, and its JSON of
# the test network as the user gets it (no system bus there: the kernel's and dhcpcd's view).
install_debs "$ctl_deb"
if dpkg-query -W -f='${db:Status-Abbrev}' "$app_pkg" 2>/dev/null | grep -q '^ii'; then
  fail "installing $ctl_pkg installed $app_pkg too"
fi
dpkg -L "$ctl_pkg" >"$listed.$ctl_pkg"
has_files "$ctl_pkg" /usr/bin/quorvelctl /usr/libexec/quorvel/quorvel-dhcp-helper \
  /usr/share/polkit-1/actions/org.example.quorvel.dhcp.policy \
  /usr/share/man/man1/quorvelctl.1.gz /usr/share/bash-completion/completions/quorvelctl \
  /usr/share/zsh/vendor-completions/_quorvelctl /usr/share/doc/quorvelctl/quorvelctl.schema.json
needed=$(readelf -d /usr/bin/quorvelctl | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ -n "$needed" ] || fail "readelf shows no libraries of /usr/bin/quorvelctl"
if grep -Eo 'libQt6(Widgets|Gui|OpenGL)[^ ]*|libGL[^ ]*|libX[^ ]*|libwayland[^ ]*|libfontconfig[^ ]*' <<<"$needed"; then
  fail "/usr/bin/quorvelctl needs a desktop's libraries: $needed"
fi
man -w quorvelctl >/dev/null 2>&1 || fail "man does not find quorvelctl's manual page"
# shellcheck disable=SC2016 # expanded by the inner shell
bash -c '. /usr/share/bash-completion/completions/quorvelctl
  COMP_WORDS=(quorvelctl re); COMP_CWORD=1; _quorvelctl; echo "${COMPREPLY[*]}"' >"$QV_TMP/completion" 2>&1
[ "$(cat "$QV_TMP/completion")" = "release renew" ] ||
  fail "the installed completion offers \"$(cat "$QV_TMP/completion")\" for \"re\""
net_in_client_as "$user" /usr/bin/quorvelctl show --json >"$QV_RUN/ctl-alone.json" 2>"$QV_RUN/ctl-alone.err" ||
  fail "quorvelctl show --json failed: $(cat "$QV_RUN/ctl-alone.err")"
/usr/bin/python3 - "$QV_RUN/ctl-alone.json" <<'PY' || fail "quorvelctl show --json: $(cat "$QV_RUN/ctl-alone.json")"
import json, sys
adapters = {a["name"]: a for a in json.load(open(sys.argv[1]))["adapters"]}
assert adapters["vc0"]["dhcp_client"] == "dhcpcd", adapters
PY
# Purged, the machine is as before.
purge_package || fail "cannot purge $ctl_pkg"
rm -f "$state/pulled"
diff <(others "$before") <(packages | others) >"$QV_RUN/packages.diff" ||
  fail "purging $ctl_pkg left the packages changed: $(cat "$QV_RUN/packages.diff")"

# Both: the dialog's package and the command line's it depends on.
install_debs "$ctl_deb" "$app_deb"
dpkg -L "$ctl_pkg" >"$listed.$ctl_pkg"
dpkg -L "$app_pkg" >"$listed.$app_pkg"
cat "$listed.$ctl_pkg" "$listed.$app_pkg" >"$listed"
desktop=/usr/share/applications/$app_id.desktop
icon=/usr/share/icons/hicolor/32x32/apps/$app_id.png
has_files "$app_pkg" /usr/bin/quorvel "$desktop" "$icon" /usr/share/man/man1/quorvel.1.gz \
  /usr/share/quorvel/lang/en.json /usr/share/quorvel/lang/de.json

# A system bus with polkitd that knows the installed action and lets the user release and
# renew.
qv_bus_start
polkit_start 'polkit.addRule(function(action, subject) {
    if (subject.user == "'"$user"'" && action.id == "org.example.quorvel.dhcp")
        return polkit.Result.YES;
});'
# The installed command line, as the user: vc0's lease as dhcpcd holds it.
net_in_client_as "$user" /usr/bin/quorvelctl --json vc0 >"$QV_RUN/quorvelctl.json" 2>&1 ||
  fail "quorvelctl --json vc0 failed: $(cat "$QV_RUN/quorvelctl.json")"
python3 - "$QV_RUN/quorvelctl.json" "$(net_subnet 0)" <<'PY' || fail "quorvelctl --json: $(cat "$QV_RUN/quorvelctl.json")"
import json, sys
adapter = json.load(open(sys.argv[1]))["adapters"][0]
assert adapter["name"] == "vc0", adapter
assert adapter["dhcp_client"] == "dhcpcd", adapter
assert adapter["ip_address"].startswith(sys.argv[2] + "."), adapter
PY
net_in_client_as "$user" pkaction --verbose --action-id org.example.quorvel.dhcp >"$QV_RUN/pkaction.out" 2>&1 ||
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
net_desktop_start
# shellcheck disable=SC2086 # the Exec line is split into words as a launcher does
net_in_client_gui --as "$user" env -i PATH=/usr/bin:/bin HOME=/nonexistent TZ=UTC \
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
net_dialog_release "$win" 0 20 "$user"
sleep 1
click_control "$win" IDD_QUORVEL_DIALOG IDC_RENEW
net_wait_address vc0 30 "$(net_subnet 0)." || fail "Renew as $user brought no address back"
[ ! -e "$planted.ran" ] || fail "the installed program ran the helper its environment named"
xdotool windowactivate --sync "$win" key --clearmodifiers Escape
proc_wait_gone 10 "$app_pid" || fail "Esc did not end the dialog"

# Purge: every path the packages installed is gone (a folder stays only while another
# package owns it or holds files in it), and the packages are as before.
apt_get purge "${pkgs[@]}" >/dev/null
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
for p in "${pkgs[@]}"; do
  [ ! -e "/var/lib/dpkg/info/$p.list" ] || fail "dpkg still lists $p"
done
diff <(others "$before") <(packages | others) >"$QV_RUN/packages.diff" ||
  fail "the installed packages changed: $(cat "$QV_RUN/packages.diff")"
echo "PASS: quorvelctl installed alone and used; both installed, started from the launcher as $user, released and renewed through the helper, purged clean"
