#!/usr/bin/env bash
# Installs the Debian packages Quorvel needs. Sourced by scripts/run and scripts/test.
# Usage: scripts/deps.sh run|test|package|fresh
set -euo pipefail

run_pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins
  libmnl-dev libsystemd-dev nlohmann-json3-dev
  fonts-arphic-uming fonts-liberation2 fontconfig
  xdg-utils
  pkexec
  qt6-wayland
)
test_pkgs=(
  googletest libgtest-dev python3 python3-jsonschema
  xvfb openbox xdotool x11-utils imagemagick
  at-spi2-core python3-pyatspi dbus-x11
  dnsmasq-base isc-dhcp-client dhcpcd-base iproute2 util-linux procps systemd
  clang-format-19 shellcheck ccache
  clang libclang-rt-dev
  weston tint2 polkitd zsh libxml2-utils locales
)
# Building and checking the Debian package (scripts/package, the install test);
# dpkg-buildpackage refuses to start without build-essential, which a minimal system lacks.
package_pkgs=(
  build-essential dpkg-dev debhelper fakeroot lintian desktop-file-utils appstream man-db python3
)

# A clean Debian system of either release for scripts/fresh.
fresh_pkgs=(mmdebstrap)

want=("${run_pkgs[@]}")
case "${1:-run}" in
  test) want+=("${test_pkgs[@]}" "${package_pkgs[@]}") ;;
  package) want+=("${package_pkgs[@]}") ;;
  fresh) want=("${fresh_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
