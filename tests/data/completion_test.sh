#!/usr/bin/env bash
# quorvelctl's bash and zsh completions, each asked the same table of command lines: its
# commands and options, --json's layouts, and for release and renew only the links whose
# DHCP client quorvelctl names (from a stand-in quorvelctl's JSON, with decoys that a text
# search would take for an adapter or a client); a quorvelctl that gives no document leaves
# every link of the machine. zsh answers on a pseudo-terminal (zsh_complete.zsh).
# Usage: completion_test.sh SOURCE_DIR
set -euo pipefail
# shellcheck source=../lib/testlib.sh
source "$(dirname "$0")/../lib/testlib.sh"
top=${1:?usage: completion_test.sh SOURCE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
need_tools zsh sed
keep_going

# The stand-ins: one that shows eth0 (dhcpcd), vs0 (no client; its description spells an
# adapter and a client as escaped text), wl0 (NetworkManager, no address) and a name with an
# escape; and one older than the completions, which refuses --json=short.
bin=$QV_TMP/bin
mkdir -p "$bin/new" "$bin/old"
cat >"$bin/new/quorvelctl" <<'EOF'
#!/bin/sh
[ "$*" = "--json=short show" ] || exit 2
cat <<'JSON'
{"version":1,"host":{"host_name":"qv","domain":null,"dns_servers":[]},"adapters":[{"name":"eth0","index":2,"description":"eth0","dhcp_client":"dhcpcd","addresses":[{"family":"ipv4","address":"192.0.2.5","prefix_length":24}]},{"name":"vs0","index":3,"description":"{\"name\":\"fake\",\"dhcp_client\":\"dhcpcd\"","dhcp_client":null,"addresses":[{"family":"ipv4","address":"198.51.100.7","prefix_length":24}]},{"name":"wl0","index":4,"description":"wl0","dhcp_client":"networkmanager","addresses":[]},{"name":"q\"x","index":5,"description":"q","dhcp_client":"dhclient","addresses":[]}]}
JSON
EOF
printf '#!/bin/sh\necho "quorvelctl: unknown option" >&2\nexit 2\n' >"$bin/old/quorvelctl"
chmod 755 "$bin/new/quorvelctl" "$bin/old/quorvelctl"
all_links=$(find /sys/class/net -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
all_links=${all_links% }

# quorvelctl  LINE (TAB pressed at its end)  what is offered, sorted
table=(
  "new|quorvelctl re|release renew"
  "new|quorvelctl --json=|pretty short"
  "new|quorvelctl --json=s|short"
  "new|quorvelctl --no|--no-ask-password"
  "new|quorvelctl renew --a|--all"
  "new|quorvelctl release |eth0 wl0"
  "new|quorvelctl --json renew w|wl0"
  "new|quorvelctl renew eth0 |eth0 wl0"
  "old|quorvelctl release |$all_links"
)

# bash: the words as bash splits them (at blanks, and "=" by COMP_WORDBREAKS).
bash_offers() { # LINE
  # shellcheck disable=SC2016 # expanded by the inner shell
  bash -c '. "$1"
    read -ra COMP_WORDS <<<"${2//=/ = }"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quorvelctl
    printf "%s\n" "${COMPREPLY[@]}"' completion "$top/data/quorvelctl.bash-completion" "$1" |
    sort -u | tr '\n' ' ' | sed 's/ $//'
}
zsh_folder=$QV_TMP/zsh
mkdir -p "$zsh_folder"
cp "$top/data/quorvelctl.zsh-completion" "$zsh_folder/_quorvelctl"

for kind in new old; do
  lines=()
  wants=()
  for row in "${table[@]}"; do
    IFS='|' read -r which line want <<<"$row"
    [ "$which" = "$kind" ] || continue
    lines+=("$line")
    wants+=("$want")
    got=$(PATH=$bin/$kind:$PATH bash_offers "$line")
    [ "$got" = "$want" ] || fail "bash, $kind quorvelctl, \"$line\": offers \"$got\", not \"$want\""
  done
  # One zsh answers every line of a kind: its start-up (compinit) is most of the time.
  mapfile -t got < <(PATH=$bin/$kind:$PATH zsh -f "$here/zsh_complete.zsh" "$zsh_folder" "${lines[@]}") ||
    fail "zsh, $kind quorvelctl: the completion did not answer"
  for i in "${!lines[@]}"; do
    [ "${got[i]-}" = "${wants[i]}" ] ||
      fail "zsh, $kind quorvelctl, \"${lines[i]}\": offers \"${got[i]-}\", not \"${wants[i]}\""
  done
done
checks_done "bash and zsh complete quorvelctl's commands, options and DHCP links alike"
