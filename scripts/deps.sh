#!/usr/bin/env bash
# Installs the Debian packages Quorvel needs. Sourced by scripts/run and scripts/test.
# Usage: scripts/deps.sh run|test
set -euo pipefail

run_pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev libqt6dbus6 qt6-qpa-plugins
  libmnl-dev
  fonts-arphic-uming fonts-liberation2 fontconfig
  xdg-utils
  pkexec
)
test_pkgs=(
  googletest libgtest-dev python3
  xvfb openbox xdotool x11-utils imagemagick
  at-spi2-core python3-pyatspi dbus-x11
  dnsmasq-base isc-dhcp-client dhcpcd-base iproute2 util-linux procps
  clang-format
  clang libclang-rt-dev
)

want=("${run_pkgs[@]}")
if [ "${1:-run}" = test ]; then want+=("${test_pkgs[@]}"); fi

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
