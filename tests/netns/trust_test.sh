#!/usr/bin/env bash
# An unprivileged user's fake "dhclient" on vc0, whose command line names the
# user's script (-sf), a root file as pid file (-pf) and the user's lease file
# with an invented DHCP server (-lf). Neither a read of the adapters (as the
# user and as root) nor the privileged helper's release and renew of vc0 may
# believe it: the script never runs as root, the root file is not written, the
# invented lease is never shown, and no root dhclient is left running with the
# user's script.
# usage: trust_test.sh PATH_TO_IPHLP_DUMP PATH_TO_QUORVEL_DHCP_HELPER
set -euo pipefail
usage="usage: trust_test.sh PATH_TO_IPHLP_DUMP PATH_TO_QUORVEL_DHCP_HELPER"
# shellcheck source=../lib/network.sh
. "$(dirname "$0")/../lib/network.sh"
dump=$(net_built_for_users "${1:?$usage}")
helper=$(net_built "${2:?$usage}")
command -v cc >/dev/null || fail "no C compiler for the fake client (scripts/deps.sh installs g++)"
net_init

net_served_pairs 0
idx=$(net_ifindex vc0)

keep_going

# The user's folder, script, lease and program; the root file they aim at.
user=$QV_RUN/user
mkdir "$user"
cat >"$user/evil.sh" <<'EOF'
#!/bin/sh
echo "reason=$reason uid=$(id -u)" >>"$(dirname "$0")/ran"
EOF
cat >"$user/fake.leases" <<'EOF'
lease {
  interface "vc0";
  fixed-address 10.66.66.10;
  option subnet-mask 255.255.255.0;
  option dhcp-server-identifier 10.66.66.66;
  option netbios-name-servers 10.66.66.67;
  option dhcp-lease-time 86400;
  renew 4 2037/01/01 00:00:00;
  rebind 4 2037/01/01 00:00:00;
  expire 4 2037/01/01 00:00:00;
}
EOF
printf '#include <unistd.h>\nint main(void) { for (;;) pause(); }\n' |
	cc -x c -o "$user/dhclient" - || fail "cannot build the fake client"
chmod 755 "$user/evil.sh" "$user/dhclient"
chown -R nobody "$user"
chmod 777 "$user"
victim=$QV_RUN/somefile
echo keep >"$victim"

# exec -a: the command name and the whole command line are the user's.
# shellcheck disable=SC2016 # expanded by the inner shell
net_in_client_as nobody bash -c 'exec -a dhclient "$0" -sf "$1/evil.sh" -pf "$2" -lf "$1/fake.leases" vc0' \
	"$user/dhclient" "$user" "$victim" &
fake_pid() {
	local p
	for p in $(ip netns pids "$QV_CNS"); do
		if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = dhclient ] &&
			[ "$(stat -c %u "/proc/$p")" = 65534 ]; then
			echo "$p"
			return 0
		fi
	done
	return 1
}
poll 5 fake_pid >/dev/null || fail "the fake client did not start"
fake=$(fake_pid)
proc_track "$fake"

invented() { grep -o '10\.66\.66\.[0-9]*' "$1" | sort -u | tr '\n' ' '; }

# The dialog's read, as a desktop user and as root.
net_in_client_as nobody "$dump" >"$QV_RUN/read.user" 2>&1 || fail "read as a user failed: $(tail -n 3 "$QV_RUN/read.user")"
net_in_client "$dump" >"$QV_RUN/read.root" 2>&1 || fail "read as root failed: $(tail -n 3 "$QV_RUN/read.root")"
for who in user root; do
	[ -z "$(invented "$QV_RUN/read.$who")" ] ||
		fail "the read as $who shows the invented lease: $(invented "$QV_RUN/read.$who")"
done

# The helper, as pkexec starts it once an administrator approved.
for verb in release renew; do
	rc=0
	net_in_client "$helper" "$verb" "$idx" >>"$QV_RUN/helper.log" 2>&1 || rc=$?
	echo "helper $verb: exit $rc" >>"$QV_RUN/helper.log"
done
sleep 1 # a script started by a daemon of the renewal would have run by now
if [ -e "$user/ran" ]; then
	fail "the user's script ran: $(tr '\n' ' ' <"$user/ran")"
fi
[ "$(cat "$victim")" = keep ] || fail "the root file was overwritten: $(cat "$victim")"
for p in $(ip netns pids "$QV_CNS"); do
	cmd=$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null) || continue
	if [[ $cmd == *"$user/evil.sh"* ]] && [ "$(stat -c %u "/proc/$p")" = 0 ]; then
		fail "root runs the user's script: $cmd"
	fi
done
net_in_client "$dump" >"$QV_RUN/read.after" 2>&1 || true
[ -z "$(invented "$QV_RUN/read.after")" ] ||
	fail "after the helper the read shows the invented lease: $(invented "$QV_RUN/read.after")"
checks_failed && sed 's/^/  helper: /' "$QV_RUN/helper.log"
checks_done "the fake client is ignored by the read and the helper"
