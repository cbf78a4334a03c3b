#!/usr/bin/env bash
# A root dhclient on vc0 started with -sf naming a script that is not there, in a sticky
# world-writable folder (as /tmp is). The privileged helper releases vc0; an unprivileged
# user then creates the script (one that leaves a mark); the helper renews vc0. The user's
# script never runs as root. Then a release entry that names the user's script (as an older
# helper stored it): the helper refuses to start dhclient with it, and says why.
# usage: stored_script_test.sh PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
usage="usage: stored_script_test.sh PATH_TO_QUORVEL_DHCP_HELPER"
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
helper=$(net_built "${1:?$usage}")
net_init

net_served_pairs 0
idx=$(net_ifindex vc0)
keep_going

spool=$QV_RUN/spool
mkdir -m 1777 "$spool"
hook=$spool/hook
# Without its script dhclient binds but sets no address: the lease file tells it bound.
net_dhclient_start vc0 -sf "$hook" || true
poll 10 grep -q 'fixed-address' "$QV_C_DHCP/dhclient.vc0.leases" ||
	fail "dhclient got no lease: $(tail -n 5 "$QV_RUN/dhclient.vc0.log")"

helper_as_user() { # VERB: the helper as pkexec starts it for a desktop user
	local rc=0
	net_in_client env PKEXEC_UID=65534 "$helper" "$1" "$idx" >>"$QV_RUN/helper.out" \
		2>"$QV_RUN/helper.$1.err" || rc=$?
	cat "$QV_RUN/helper.$1.err" >>"$QV_RUN/helper.log"
	echo "$rc"
}

rc=$(helper_as_user release)
[ "$rc" = 0 ] || fail "the release answered $rc: $(cat "$QV_RUN/helper.release.err")"

# The user's script, in the name root's dhclient was given.
# shellcheck disable=SC2016 # expanded by the user's shell
net_in_client_as nobody sh -c 'printf "#!/bin/sh\necho \"\$reason uid=\$(id -u)\" >>%s/ran\n" "$1" >"$1/hook" &&
	chmod 755 "$1/hook"' sh "$spool" || fail "the user could not create the script"

rc=$(helper_as_user renew)
sleep 1 # a script of the renewed daemon would have run by now
[ -e "$spool/ran" ] && fail "the user's script ran after the renew: $(tr '\n' ' ' <"$spool/ran")"
for p in $(net_client_pids_named dhclient); do
	if tr '\0' ' ' <"/proc/$p/cmdline" | grep -qF -- "$hook"; then
		fail "root's dhclient runs with the user's script: $(tr '\0' ' ' <"/proc/$p/cmdline")"
	fi
done
echo "renew answered $rc" >>"$QV_RUN/helper.log"

# A release entry naming the user's script, as the helper before this check stored it.
rc=$(helper_as_user release)
[ "$rc" = 0 ] || fail "the second release answered $rc: $(cat "$QV_RUN/helper.release.err")"
entry=$QV_C_RUN/quorvel/released/$idx
[ -f "$entry" ] || fail "the release left no entry"
printf 'vc0\0dhclient\0%s\0-sf\0%s\0-cf\0%s\0-pf\0/run/dhclient.vc0.pid\0-lf\0/var/lib/dhcp/dhclient.vc0.leases\0' \
	"$(date +%s)" "$hook" "$QV_CONF/dhclient.conf" >"$entry"
rc=$(helper_as_user renew)
sleep 1
[ "$rc" = 17 ] || fail "the renew with the user's script answered $rc, not 17 (ERROR_INVALID_OWNER)"
grep -q 'error 1307: The DHCP client was not started' "$QV_RUN/helper.renew.err" ||
	fail "the helper does not say why: $(cat "$QV_RUN/helper.renew.err")"
[ -e "$spool/ran" ] && fail "the user's script ran: $(tr '\n' ' ' <"$spool/ran")"
[ -z "$(net_client_pids_named dhclient)" ] || fail "a dhclient runs after the refused renew"

checks_failed && sed 's/^/  helper: /' "$QV_RUN/helper.log"
checks_done "the user's script never runs; the stored one is refused: $(cat "$QV_RUN/helper.renew.err")"
