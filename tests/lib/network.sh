# shellcheck shell=bash
# Test network for the integration tests: private network namespaces joined by
# veth pairs, dnsmasq as DHCP server, the real DHCP clients in a "client host".
#
# Source it from a bash script, then call net_init. Everything it builds is torn
# down by an EXIT trap, also when the script fails or is interrupted.
#
#   server namespace: one dnsmasq per veth pair (vsN), each bound to its own link
#   client host:      a network namespace plus a private mount and UTS namespace,
#                     held open by one "holder" process; inside it /run,
#                     /var/lib/dhcp and /var/lib/dhcpcd are private directories
#                     and /etc is an overlay, so the clients write their standard
#                     paths (resolv.conf, leases, pid files) and the machine's
#                     files stay untouched.
#
# Pair N: client link vcN (or a name of the caller's), network 192.168.(77+N).0/24,
# server .2, router .1, WINS .61 and .62. DNS servers, domain, node type and scope
# are the same on every pair: they are host settings, and both clients write
# the one resolv.conf.

# shellcheck source=testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/testlib.sh"
# shellcheck disable=SC2034 # read by log
QV_LOG_TAG=netns

QV_LEASE_TIME=120
QV_DNS1=198.51.100.53
QV_DNS2=198.51.100.54
QV_DOMAIN=example.test
QV_NODETYPE=8
QV_SCOPE=QvScope
QV_HOSTNAME=qv-client

net_now() {
	echo "$EPOCHREALTIME"
}

# --- pair values -------------------------------------------------------------

net_subnet() { echo "192.168.$((77 + $1))"; }
net_server_ip() { echo "$(net_subnet "$1").2"; }
net_router() { echo "$(net_subnet "$1").1"; }
net_wins1() { echo "$(net_subnet "$1").61"; }
net_wins2() { echo "$(net_subnet "$1").62"; }
# Fixed, so that fixtures repeat; the bytes test zero padding and hex case.
net_client_mac() { printf '02:a0:0b:c0:%02x:d1\n' "$1"; }
net_client_if() { cat "$QV_RUN/pair.$1.if"; }

# --- processes ------------------------------------------------------------------

# Processes inside the test's namespaces: started by this run, whoever recorded
# them. Everything in the client host's mount namespace is in its network
# namespace too.
net_ns_pids() {
	local p
	for p in $(ip netns pids "$QV_SNS" 2>/dev/null) $(ip netns pids "$QV_CNS" 2>/dev/null); do
		proc_gone "$p" || echo "$p"
	done
}

# The live processes of the client host named COMM (its 15-character kernel name): pgrep
# would count the whole pid namespace, other runs' clients and the zombies its init has not
# reaped yet among them.
net_client_pids_named() { # COMM
	local p
	for p in $(ip netns pids "$QV_CNS" 2>/dev/null); do
		proc_gone "$p" || [ "$(cat "/proc/$p/comm" 2>/dev/null)" != "$1" ] || echo "$p"
	done
}

# --- a test script's arguments -----------------------------------------------

# A program the build makes, by its absolute path (the tests run it inside the client
# host, from another folder); its absence is a broken build.
net_built() { # PATH
	need_built "$1"
	realpath "$1"
}

# The same, for a program the test also runs as an unprivileged user: a copy anyone can
# read (core.sh's readable_copy), as the checkout may be its owner's alone.
net_built_for_users() { # PATH
	need_built "$1"
	readable_copy "$(realpath "$1")"
}

# The folder a test keeps its screenshots in, made, by its absolute path.
net_artifacts() { # DIR
	mkdir -p "$1"
	realpath "$1"
}

# --- set-up and tear-down ----------------------------------------------------

net_require() {
	need_root "network namespaces, mounts"
	need_tools ip dnsmasq dhclient dhcpcd nsenter unshare runuser python3 timeout
	ip netns list >/dev/null 2>&1 || skip "ip netns unavailable"
	grep -qw overlay /proc/filesystems || modinfo overlay >/dev/null 2>&1 ||
		skip "overlay file system unavailable"
}

# Leftovers of runs that were killed before their trap ran: their owner pid is
# in the namespace name.
net_reap_stale() {
	local ns owner pids
	for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
		[[ $ns =~ ^qv-([0-9]+)-[0-9a-f]{4}-[sc]$ ]] || continue
		owner=${BASH_REMATCH[1]}
		[ -d "/proc/$owner" ] && continue
		log "removing namespace $ns left by dead run $owner"
		pids=$(ip netns pids "$ns" 2>/dev/null)
		# shellcheck disable=SC2086
		[ -n "$pids" ] && proc_stop $pids
		ip netns del "$ns" 2>/dev/null
		rm -rf "/tmp/${ns%-?}".??????
	done
}

net_init() {
	net_require
	net_reap_stale
	QV_ID=qv-$$-$(printf %04x $((RANDOM % 65536)))
	QV_SNS=$QV_ID-s
	QV_CNS=$QV_ID-c
	QV_RUN=$(mktemp -d "/tmp/$QV_ID.XXXXXX")
	chmod 755 "$QV_RUN"
	at_exit net_cleanup

	ip netns add "$QV_SNS" || skip "cannot create network namespaces"
	ip netns add "$QV_CNS" || fail "ip netns add $QV_CNS"
	ip -n "$QV_SNS" link set lo up
	ip -n "$QV_CNS" link set lo up

	net_client_host_start
	net_write_client_configs
}

net_client_host_start() {
	local c=$QV_RUN/client d
	for d in run var-lib-dhcp var-lib-dhcpcd etc-upper etc-work; do
		mkdir -p "$c/$d"
	done
	chmod 755 "$c" "$c/run" "$c/var-lib-dhcp" "$c/var-lib-dhcpcd"
	# /run first: mount(8) records its mounts in /run/mount/utab.
	# shellcheck disable=SC2016
	ip netns exec "$QV_CNS" unshare -m -u --propagation private sh -c '
		set -e
		c=$1
		mount --bind "$c/run" /run
		mount --bind "$c/var-lib-dhcp" /var/lib/dhcp
		mount --bind "$c/var-lib-dhcpcd" /var/lib/dhcpcd
		mount -t overlay overlay -o "lowerdir=/etc,upperdir=$c/etc-upper,workdir=$c/etc-work" /etc
		rm -f /etc/resolv.conf
		printf "# client host of a Quorvel test network\n" >/etc/resolv.conf
		chmod 644 /etc/resolv.conf
		hostname "$2"
		: >"$c/ready"
		exec sleep infinity
	' sh "$c" "$QV_HOSTNAME" >"$c/holder.log" 2>&1 &
	QV_HOLDER=$!
	proc_track "$QV_HOLDER"
	poll_alive 5 "$QV_HOLDER" test -e "$c/ready" ||
		fail "client host did not start: $(cat "$c/holder.log")"
	QV_MNT_ID=$(readlink "/proc/$QV_HOLDER/ns/mnt")
	# Seen from outside: what the client host has at these paths.
	# shellcheck disable=SC2034 # for the scripts that source this file
	QV_C_RUN=$c/run
	# shellcheck disable=SC2034
	QV_C_DHCP=$c/var-lib-dhcp
	# shellcheck disable=SC2034
	QV_C_DHCPCD=$c/var-lib-dhcpcd
	# The clients' configuration files, in a folder of root's alone: the layer repeats a
	# configuration file to a client run as root only from there, never from below /tmp.
	QV_CONF=/run/qv-conf
	QV_C_CONF=$c/run/qv-conf
	mkdir -m 755 "$QV_C_CONF"
	net_check_client_resolv
}

# Before any DHCP client starts: the /etc/resolv.conf the client host's programs see must
# be the test's own file, in the overlay on its /etc, or the clients would rewrite the
# machine's. It would be the machine's where nsenter lands on the machine's root: setns
# gives a process the root of the namespace it enters, so from a chroot the client host's
# / is the machine's, not the caller's.
net_check_client_resolv() {
	local seen want
	want="$(stat -c %d:%i /) file overlay $QV_RUN/client/etc-upper"
	seen=$(net_in_client sh -s <<-'EOF'
		printf '%s ' "$(stat -c %d:%i /)"
		if [ -f /etc/resolv.conf ] && [ ! -L /etc/resolv.conf ]; then printf 'file '; else printf 'other '; fi
		# The last mount on /etc or on the file itself is the one seen; " - " starts
		# its file system type, source and options.
		awk '$5 == "/etc" || $5 == "/etc/resolv.conf" { m = $0 }
			END {
				split(substr(m, index(m, " - ") + 3), f, " ")
				upper = f[3]
				if (!sub(/.*(^|,)upperdir=/, "", upper)) upper = "-"
				sub(/,.*/, "", upper)
				print f[1], upper
			}' /proc/self/mountinfo
	EOF
	) || fail "cannot look at the client host's /etc/resolv.conf"
	[ "$seen" = "$want" ] ||
		fail "the client host's /etc/resolv.conf is not the test's own file (root, file, /etc mount: '$seen', not '$want'): no DHCP client may start, it would rewrite the machine's. Run the test as root of its own mount namespace (scripts/fresh), not in a chroot."
}

net_write_client_configs() {
	# Debian's request list plus node type (46), which Debian's omits.
	cat >"$QV_C_CONF/dhclient.conf" <<-'EOF'
		option rfc3442-classless-static-routes code 121 = array of unsigned integer 8;
		send host-name = gethostname();
		request subnet-mask, broadcast-address, time-offset, routers,
			domain-name, domain-name-servers, domain-search, host-name,
			netbios-name-servers, netbios-node-type, netbios-scope, interface-mtu,
			rfc3442-classless-static-routes, ntp-servers;
		timeout 10;
	EOF
	# Debian's dhcpcd.conf, and no random delay or ARP probe (bind in ~0.1 s).
	cat >"$QV_C_CONF/dhcpcd.conf" <<-'EOF'
		duid
		persistent
		vendorclassid
		option domain_name_servers, domain_name, domain_search
		option netbios_name_servers, netbios_node_type, netbios_scope
		option classless_static_routes
		option interface_mtu
		option host_name
		option rapid_commit
		require dhcp_server_identifier
		slaac private
		hostname
		nodelay
		noarp
	EOF
}

net_dump_logs() {
	local f
	for f in "$QV_RUN"/*.log "$QV_RUN"/client/holder.log; do
		[ -s "$f" ] || continue
		case "$f" in
		*/server.*.log)
			echo "---- ${f#"$QV_RUN"/} (DHCP messages, last 12)"
			grep -E 'DHCP[A-Z]+\(' "$f" | tail -n 12
			;;
		*)
			echo "---- ${f#"$QV_RUN"/} (last 20 lines)"
			tail -n 20 "$f"
			;;
		esac
	done
}

net_cleanup() {
	local rc=${QV_EXIT_STATUS:-0} pids
	[ -n "${QV_RUN:-}" ] || return
	if [ "$rc" -ne 0 ] && [ "$rc" -ne "$QV_SKIP_STATUS" ]; then
		echo "[netns] run failed ($rc); logs of $QV_RUN:" >&2
		net_dump_logs >&2
	fi
	proc_stop_tracked
	pids=$(net_ns_pids)
	if [ -n "$pids" ]; then
		log "stopping processes left in the test namespaces: $(for p in $pids; do printf '%s(%s) ' "$p" "$(cat "/proc/$p/comm" 2>/dev/null)"; done)"
		# shellcheck disable=SC2086
		proc_stop $pids
	fi
	ip netns del "$QV_SNS" 2>/dev/null
	ip netns del "$QV_CNS" 2>/dev/null
	if [ -n "${QV_KEEP:-}" ]; then
		log "kept $QV_RUN"
	else
		rm -rf "$QV_RUN"
	fi
}

# --- running things in the client host ---------------------------------------

# Runs an argument vector in the client host (its network, mount and UTS
# namespaces). The holder is checked first: a recycled pid must never take a
# command into someone else's namespaces.
net_in_client() {
	[ "$(readlink "/proc/$QV_HOLDER/ns/mnt" 2>/dev/null)" = "$QV_MNT_ID" ] ||
		fail "client host is gone"
	nsenter -t "$QV_HOLDER" -m -n -u --wd=/ -- "$@"
}

# The same as an unprivileged user (nobody unless named).
net_in_client_as() { # USER CMD...
	local user=$1
	shift
	net_in_client runuser -u "$user" -- "$@"
}

# --- links ---------------------------------------------------------------

# Creates pair N: vsN in the server namespace, the client link (vcN or the given
# name, which may start with "-") in the client host. Both ends up.
net_add_pair() { # N [CLIENT_IF]
	local n=$1 cif=${2:-vc$1}
	ip -n "$QV_SNS" link add "vs$n" type veth peer name "$cif" netns "$QV_CNS" ||
		fail "cannot create veth pair $n"
	ip -n "$QV_CNS" link set dev "$cif" address "$(net_client_mac "$n")"
	ip -n "$QV_SNS" addr add "$(net_server_ip "$n")/24" dev "vs$n"
	ip -n "$QV_SNS" link set dev "vs$n" up
	ip -n "$QV_CNS" link set dev "$cif" up
	printf '%s\n' "$cif" >"$QV_RUN/pair.$n.if"
}

net_ifindex() { # IFACE (in the client host)
	ip -n "$QV_CNS" -o link show dev "$1" | cut -d: -f1
}

# First IPv4 address of IFACE in the client host, without prefix length;
# link-local (169.254/16) addresses do not count.
net_client_addr() { # IFACE
	ip -n "$QV_CNS" -4 -o addr show dev "$1" 2>/dev/null |
		awk '{split($4, a, "/"); if (a[1] !~ /^169\.254\./) {print a[1]; exit}}'
}

net_has_address() { # IFACE [PREFIX]
	local addr
	addr=$(net_client_addr "$1")
	[ -n "$addr" ] && [[ $addr == "${2:-}"* ]]
}
net_has_no_address() { [ -z "$(net_client_addr "$1")" ]; } # IFACE

net_wait_address() { # IFACE TIMEOUT [PREFIX]
	poll "$2" net_has_address "$1" "${3:-}" && return 0
	log "no address${3:+ $3*} on $1 after $2 s"
	return 1
}

net_wait_no_address() { # IFACE TIMEOUT
	poll "$2" net_has_no_address "$1" && return 0
	log "$1 still has $(net_client_addr "$1") after $2 s"
	return 1
}

# --- DHCP server ---------------------------------------------------------

# Starts dnsmasq for pair N in the foreground of a background job; extra
# dnsmasq options may follow. The lease file survives a stop, so a restarted
# server knows its leases.
net_server_start() { # N [DNSMASQ_OPTION...]
	local n=$1 pid net
	shift
	net=$(net_subnet "$n")
	# --pid-file and --dhcp-leasefile: the defaults are in the machine's /run and /var/lib.
	ip netns exec "$QV_SNS" dnsmasq --keep-in-foreground --conf-file=/dev/null \
		--port=0 --no-hosts --no-resolv --interface="vs$n" --bind-interfaces \
		--dhcp-authoritative --no-ping \
		--dhcp-range="$net.100,$net.150,255.255.255.0,${QV_LEASE_TIME}s" \
		--dhcp-option=option:router,"$(net_router "$n")" \
		--dhcp-option=option:dns-server,"$QV_DNS1,$QV_DNS2" \
		--dhcp-option=option:domain-name,"$QV_DOMAIN" \
		--dhcp-option=option:netbios-ns,"$(net_wins1 "$n"),$(net_wins2 "$n")" \
		--dhcp-option=option:netbios-nodetype,"$QV_NODETYPE" \
		--dhcp-option=option:netbios-scope,"$QV_SCOPE" \
		--dhcp-leasefile="$QV_RUN/server.$n.leases" \
		--pid-file="$QV_RUN/server.$n.pid" \
		--log-dhcp --log-facility="$QV_RUN/server.$n.log" \
		"$@" >>"$QV_RUN/server.$n.out" 2>&1 &
	pid=$!
	proc_track "$pid"
	echo "$pid" >"$QV_RUN/server.$n.job"
	poll_alive 5 "$pid" grep -q "sockets bound exclusively to interface vs$n" \
		"$QV_RUN/server.$n.log" 2>/dev/null && return 0
	fail "dnsmasq $n did not start: $(cat "$QV_RUN/server.$n.out" "$QV_RUN/server.$n.log" 2>/dev/null)"
}

# Stops the daemon whose pid a start function kept in $QV_RUN/JOB.job; nothing if none.
net_job_stop() { # JOB
	local pid
	pid=$(cat "$QV_RUN/$1.job" 2>/dev/null) || return 0
	rm -f "$QV_RUN/$1.job"
	proc_stop "$pid"
	wait "$pid" 2>/dev/null
	return 0
}

net_server_stop() { net_job_stop "server.$1"; } # N

# The log starts over at every start only if the caller removes it.
net_server_log() { cat "$QV_RUN/server.$1.log"; }
net_server_leases() { cat "$QV_RUN/server.$1.leases"; }

# dnsmasq's lease line for MAC: "EXPIRY MAC IP HOSTNAME CLIENTID".
net_server_lease_of() { # N MAC
	awk -v mac="$2" '$2 == mac' "$QV_RUN/server.$1.leases"
}

# Server N's lease line for client N, where the test cannot go on without one.
net_server_lease_required() { # N
	local lease
	lease=$(net_server_lease_of "$1" "$(net_client_mac "$1")")
	[ -n "$lease" ] || fail "server $1 has no lease for $(net_client_mac "$1"): $(net_server_leases "$1")"
	printf '%s\n' "$lease"
}

net_server_wait_log() { # N EXTENDED_REGEX TIMEOUT
	poll "$3" grep -Eq -- "$2" "$QV_RUN/server.$1.log" 2>/dev/null && return 0
	log "server $1 logged no /$2/ within $3 s"
	return 1
}

# Pairs N... (as net_add_pair makes them), each with its DHCP server running.
net_served_pairs() { # N...
	local n
	for n in "$@"; do
		net_add_pair "$n"
		net_server_start "$n"
	done
}

# --- DHCP clients --------------------------------------------------------

# The client's command returns when the daemon has forked; the daemon writes
# its pid file a moment later (dhclient after its parent exited). Until then a
# release finds no daemon to stop.
net_live_pid_in() { # PIDFILE: prints the pid when that process runs
	local pid
	pid=$(cat "$1" 2>/dev/null) || return 1
	[ -n "$pid" ] && ! proc_gone "$pid" && echo "$pid"
}

net_record_daemon() { # PIDFILE
	local pid
	if pid=$(poll 2 net_live_pid_in "$1"); then
		proc_track "$pid"
	else
		log "no live daemon in $1 after 2 s"
	fi
}

# Debian ifupdown's paths: /run/dhclient.IFACE.pid, /var/lib/dhcp/dhclient.IFACE.leases.
# -1: returns 0 once bound (the daemon stays), 2 when no lease came within
# the config's timeout. dhclient has no end-of-options marker, so no name
# beginning with "-".
net_dhclient_start() { # IFACE [DHCLIENT_OPTION...]
	local ifc=$1 rc=0
	shift
	net_check_client_resolv
	[[ $ifc != -* ]] || fail "dhclient cannot be given the interface $ifc"
	net_in_client timeout 40 dhclient -1 -v -cf "$QV_CONF/dhclient.conf" \
		-pf "/run/dhclient.$ifc.pid" -lf "/var/lib/dhcp/dhclient.$ifc.leases" \
		"$@" "$ifc" >>"$QV_RUN/dhclient.$ifc.log" 2>&1 || rc=$?
	[ $rc -eq 0 ] && net_record_daemon "$QV_C_RUN/dhclient.$ifc.pid"
	return $rc
}

# Runs dhclient with the same paths and the given action (-r release, -x stop).
net_dhclient_run() { # IFACE DHCLIENT_OPTION...
	local ifc=$1
	shift
	net_in_client timeout 40 dhclient -v -cf "$QV_CONF/dhclient.conf" \
		-pf "/run/dhclient.$ifc.pid" -lf "/var/lib/dhcp/dhclient.$ifc.leases" \
		"$@" "$ifc" >>"$QV_RUN/dhclient.$ifc.log" 2>&1
}

# Per-interface mode (/run/dhcpcd/IFACE-4.pid), IPv4 only, asking for the
# NetBIOS options. Returns once bound (the daemon forks) or failed.
net_dhcpcd_start() { # IFACE [DHCPCD_OPTION...]
	local ifc=$1 rc=0
	shift
	net_check_client_resolv
	# The NetBIOS options (44, 46, 47) are asked for in the configuration file, where a
	# restarted daemon finds them again.
	net_in_client timeout 60 dhcpcd -4 -f "$QV_CONF/dhcpcd.conf" \
		"$@" -- "$ifc" >>"$QV_RUN/dhcpcd.$ifc.log" 2>&1 || rc=$?
	[ $rc -eq 0 ] && net_record_daemon "$QV_C_RUN/dhcpcd/$ifc-4.pid"
	return $rc
}

# dhcpcd command to the running daemon (-k release, -N renew, -U dump lease...).
net_dhcpcd_run() { # IFACE DHCPCD_OPTION...
	local ifc=$1
	shift
	net_in_client timeout 40 dhcpcd -4 "$@" -- "$ifc"
}

# Pair N's link leased by CLIENT (dhclient or dhcpcd) with the address in place.
net_leased() { # CLIENT N
	local ifc
	ifc=$(net_client_if "$2")
	"net_$1_start" "$ifc" || fail "$1 got no lease on $ifc"
	net_wait_address "$ifc" 5 "$(net_subnet "$2")." || fail "$ifc has no address"
}

# dhcpcd as one manager of every link (its service unit's shape), with a lease on each
# of the links N... before it returns. With --only, its configuration allows those links
# alone (allowinterfaces), so that other clients keep theirs.
net_dhcpcd_manager() { # [--only] N...
	local n conf=dhcpcd.conf
	if [ "${1:-}" = --only ]; then
		shift
		conf=dhcpcd.manager.conf
		{
			cat "$QV_C_CONF/dhcpcd.conf"
			echo "allowinterfaces$(printf ' vc%s' "$@")"
		} >"$QV_C_CONF/$conf"
	fi
	net_check_client_resolv
	# --nodev: udev does not see links in the test's namespaces, and a manager waits for it.
	net_in_client timeout 60 dhcpcd -4 -b --nodev -f "$QV_CONF/$conf" \
		>>"$QV_RUN/dhcpcd.manager.log" 2>&1 || fail "dhcpcd manager did not start"
	net_record_daemon "$QV_C_RUN/dhcpcd/pid"
	for n in "$@"; do
		net_wait_address "vc$n" 20 "$(net_subnet "$n")." || fail "manager got no lease on vc$n"
	done
}

# --- X display -------------------------------------------------------------

# The test's X display (x.sh's, outside the namespaces: the client host reaches it
# through its socket in /tmp/.X11-unix) with a window manager. QV_DISPLAY names it.
net_desktop_start() {
	# shellcheck disable=SC2119 # no session bus (--bus): the client host's programs need none
	x_start
	QV_DISPLAY=$DISPLAY
}

# Starts the dialog (PROGRAM) in the client host on that display and waits for its
# window: QV_DIALOG_PID and QV_DIALOG_WIN say which. Settings go to the run's folder. As
# another user, the program runs from a copy that user can read.
net_dialog_start() { # [--as USER] PROGRAM
	local as=()
	local program
	if [ "$1" = --as ]; then
		as=(--as "$2")
		shift 2
		program=$(readable_copy "$1")
	else
		program=$1
	fi
	net_in_client_gui "${as[@]}" env HOME=/nonexistent XDG_CONFIG_HOME="$QV_RUN/config" TZ=UTC \
		"$program" >"$QV_RUN/quorvel.log" 2>&1 &
	QV_DIALOG_PID=$!
	proc_track "$QV_DIALOG_PID"
	# shellcheck disable=SC2034 # for the scripts that source this file
	QV_DIALOG_WIN=$(wait_window "IP Configuration" 10) ||
		fail "the dialog did not appear: $(cat "$QV_RUN/quorvel.log")"
	sleep 0.5 # its first paint
}

# Runs a program of the X display QV_DISPLAY in the client host, as root or, with
# --as USER, as that user.
net_in_client_gui() { # [--as USER] CMD...
	local as=()
	if [ "${1:-}" = --as ]; then
		as=(runuser -u "$2" --)
		shift 2
	fi
	net_in_client "${as[@]}" env DISPLAY="$QV_DISPLAY" QT_QPA_PLATFORM=xcb "$@"
}

# Clicks Release in dialog WIN and checks its effect on pair N: within TIMEOUT seconds the
# link vcN has no address, and its server heard the client's RELEASE. WHO, when given,
# names the user the click came from in the failure.
net_dialog_release() { # WIN N TIMEOUT [WHO]
	local by=${4:+ as $4}
	click_control "$1" IDD_QUORVEL_DIALOG IDC_RELEASE
	net_wait_no_address "vc$2" "$3" || fail "Release$by left the address on vc$2"
	net_server_wait_log "$2" 'DHCPRELEASE' 5 || fail "the server heard no RELEASE for vc$2"
}
