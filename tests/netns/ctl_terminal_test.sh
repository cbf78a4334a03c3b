#!/usr/bin/env bash
# quorvelctl for a desktop user (nobody) in a terminal: polkit wants the user to authenticate
# as themself, and the question comes on the terminal, where a test playing the user types
# the password on a pty. One row per path to a client:
#   vc1  dhcpcd, through pkexec and the helper   release, then renew
#   vc3  systemd-networkd, which asks polkit      renew
#   vc4  NetworkManager, which asks polkit        release, then renew
# Each exits 0, a renewal prints the new address. A wrong password: exit 4 (not authorised)
# with the reason, nothing changed. --no-ask-password: exit 4 at once, never asked. The client host's /etc is a private overlay: nobody's password is set
# there alone.
# usage: ctl_terminal_test.sh PATH_TO_QUORVELCTL PATH_TO_HELPER NM_CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: ctl_terminal_test.sh PATH_TO_QUORVELCTL PATH_TO_HELPER NM_CACHE"
# shellcheck source=../lib/network.sh
. "$here/../lib/network.sh"
ctl=$(net_built_for_users "${1:?$usage}")
# pkexec looks for its program as the calling user: the helper must be where nobody can reach.
helper=$(net_built_for_users "${2:?$usage}")
# shellcheck source=../lib/network_daemons.sh
. "$here/../lib/network_daemons.sh"
QV_NM_CACHE=${3:?$usage}
polkit_require_pkexec
net_init

PASSWORD=qv-terminal-secret
net_served_pairs 1 3 4
qv_bus_start
net_dhcpcd_start vc1 || fail "dhcpcd got no lease on vc1"
networkd_start vc3
nm_start vc4
for n in 1 3 4; do
	net_wait_address "vc$n" 30 "$(net_subnet "$n")." || fail "vc$n got no lease"
done
# shellcheck disable=SC2016 # expanded by the client host's shell
net_in_client sh -c 'printf "nobody:%s\n" "$1" | chpasswd' sh "$PASSWORD" ||
	fail "cannot give nobody a password in the client host"

polkit_start 'polkit.addRule(function(action, subject) {
    if (subject.user == "nobody" &&
        ["org.example.quorvel.dhcp", "org.freedesktop.NetworkManager.network-control",
         "org.freedesktop.network1.renew"].indexOf(action.id) >= 0)
        return polkit.Result.AUTH_SELF;
});' "$(polkit_helper_action "$helper")" \
	"$QV_NM_ROOT/usr/share/polkit-1/actions/org.freedesktop.NetworkManager.policy"

# Runs quorvelctl as nobody with a pty as its terminal, types PASSWORD when asked for one;
# the transcript goes to $QV_RUN/NAME.tty, the status to $rc (99: never asked) unless
# QV_NEVER_ASKED is set, when being asked is the failure.
on_terminal() { # NAME PASSWORD ARG...
	local name=$1 password=$2
	shift 2
	rc=0
	python3 - "$password" nsenter -t "$QV_HOLDER" -m -n -u --wd=/ -- \
		runuser -u nobody -- env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
		QUORVEL_DHCP_HELPER="$helper" TERM=dumb "$ctl" "$@" >"$QV_RUN/$name.tty" <<-'PY' || rc=$?
		import os, pty, re, select, sys, termios, time
		password, command = sys.argv[1], sys.argv[2:]
		pid, fd = pty.fork()
		if pid == 0:
		    os.execvp(command[0], command)
		seen, asked, deadline = b"", 0, time.monotonic() + 60
		while time.monotonic() < deadline:
		    ready, _, _ = select.select([fd], [], [], 0.2)
		    if ready:
		        try:
		            chunk = os.read(fd, 4096)
		        except OSError:  # the terminal's last process has gone
		            break
		        if not chunk:
		            break
		        seen += chunk
		    # Typed only once echo is off: the agent turns it off after its prompt, and
		    # may drop what was typed before.
		    if (seen.count(b"Password:") > asked and seen.rstrip().endswith(b"Password:")
		            and not termios.tcgetattr(fd)[3] & termios.ECHO):
		        os.write(fd, password.encode() + b"\n")
		        asked += 1
		else:
		    os.kill(pid, 9)
		    seen += b"\n[no end within 60 s]\n"
		_, status = os.waitpid(pid, 0)
		# As a user reads it: without the agent's colours and the terminal's carriage returns.
		text = re.sub(r"\x1b\[[0-9;]*m|\r", "", seen.decode(errors="replace"))
		sys.stdout.write(text)
		if os.environ.get("QV_NEVER_ASKED"):
		    sys.exit(98 if asked else os.waitstatus_to_exitcode(status))
		sys.exit(os.waitstatus_to_exitcode(status) if asked else 99)
	PY
}
transcript() { sed 's/^/    | /' "$QV_RUN/$1.tty"; }

echo "== the right password: each client's path asks on the terminal"
rows=(
	"1 dhcpcd release"
	"1 dhcpcd renew"
	"3 networkd renew"
	"4 networkmanager release"
	"4 networkmanager renew"
)
for row in "${rows[@]}"; do
	read -r n client action <<<"$row"
	name=$action.$n
	on_terminal "$name" "$PASSWORD" "$action" "vc$n"
	[ $rc = 0 ] || fail "$action vc$n ($client) on a terminal exited with $rc (99: never asked):
$(transcript "$name")"
	if [ "$action" = release ]; then
		net_wait_no_address "vc$n" 5 || fail "vc$n ($client) kept its address after the release"
		# NetworkManager takes the link down without a DHCPRELEASE unless configured to.
		[ "$client" = networkmanager ] || net_server_wait_log "$n" "DHCPRELEASE\\(vs$n\\)" 3 ||
			fail "no DHCPRELEASE for vc$n ($client)"
	else
		net_wait_address "vc$n" 10 "$(net_subnet "$n")." || fail "vc$n ($client) has no address after the renew"
		grep -q "^vc$n  $(net_client_addr "vc$n")\$" "$QV_RUN/$name.tty" ||
			fail "renew vc$n ($client) printed no new address:
$(transcript "$name")"
	fi
	echo "ok: $action vc$n ($client), asked on the terminal"
done
transcript renew.1

echo "== a wrong password: refused with the reason, nothing changed"
before=$(net_client_addr vc1)
leases=$(grep -c DHCP "$QV_RUN/server.1.log")
on_terminal wrong not-the-password release vc1
[ $rc = 4 ] || fail "a wrong password: exit $rc, not 4:
$(transcript wrong)"
grep -q '^quorvelctl: vc1: .' "$QV_RUN/wrong.tty" || fail "a wrong password: no reason:
$(transcript wrong)"
[ "$(net_client_addr vc1)" = "$before" ] || fail "a wrong password changed vc1's address"
[ "$(grep -c DHCP "$QV_RUN/server.1.log")" = "$leases" ] || fail "a wrong password reached the server"
echo "ok: refused:"
transcript wrong

echo "== --no-ask-password on a terminal: refused at once, never asked"
for row in "1 dhcpcd" "3 networkd" "4 networkmanager"; do
	read -r n client <<<"$row"
	before=$(net_client_addr "vc$n")
	QV_NEVER_ASKED=1 on_terminal "never.$n" "$PASSWORD" --no-ask-password renew "vc$n"
	[ $rc = 4 ] || fail "renew --no-ask-password vc$n ($client): exit $rc, not 4 (98: asked):
$(transcript "never.$n")"
	[ "$(net_client_addr "vc$n")" = "$before" ] || fail "--no-ask-password changed vc$n ($client)"
	echo "ok: vc$n ($client) refused without asking: $(cat "$QV_RUN/never.$n.tty")"
done
echo "ctl_terminal_test: all checks passed"
