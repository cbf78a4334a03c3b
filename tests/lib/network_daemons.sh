# shellcheck shell=bash
# The desktop's network daemons for the integration tests, in the client host of
# network.sh: a private system bus, systemd-networkd and NetworkManager. Source it
# after network.sh and call the functions after net_init.
#
# No systemd as PID 1 and no udev: both daemons run on a system bus of the test's
# own (a dbus-daemon with a copy of the system bus config listening in the
# client host's /run/dbus, the standard path there; DBUS_SYSTEM_BUS_ADDRESS is
# exported for every program the test starts), each in a mount namespace of its own below the client host's with
# /sys read-only, so that neither waits for udev. The client host's /run is
# already private, so networkd's /run/systemd is too; NetworkManager gets a
# /var/lib of the run's. NetworkManager is not installed: Debian's package and the
# libraries the machine lacks are fetched with `apt-get download` and unpacked
# into QV_NM_CACHE (the tests pass a folder of the build tree), once.

QV_NM_DEBS=(network-manager libbluetooth3 libmm-glib0 libndp0 libteamdctl0 libnm0)

# --- the system bus ----------------------------------------------------------

qv_bus_start() {
	local dir=$QV_RUN/bus sock=$QV_C_RUN/dbus/system_bus_socket pid _
	mkdir -p "$dir/system.d" "$QV_C_RUN/dbus"
	need_tools dbus-daemon dbus-send
	# The machine's policies (system.d) plus the run's own; no activation, no
	# user switch, no pid file, no syslog.
	sed -e "s|<listen>.*</listen>|<listen>unix:path=$sock</listen>|" \
		-e '/<user>/d' -e '/<fork\/>/d' -e '/<pidfile>/d' -e '/<syslog\/>/d' \
		-e '/<servicehelper>/d' -e '/<standard_system_servicedirs\/>/d' \
		-e "s|<includedir>system.d</includedir>|<includedir>/usr/share/dbus-1/system.d</includedir><includedir>$dir/system.d</includedir>|" \
		/usr/share/dbus-1/system.conf >"$dir/system.conf"
	qv_in_client_bg dbus-daemon --nofork --nopidfile --config-file="$dir/system.conf" \
		>>"$QV_RUN/bus.log" 2>&1 &
	pid=$!
	proc_track "$pid"
	export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$sock
	poll_alive 5 "$pid" qv_bus_answers && return 0
	fail "private system bus did not start: $(cat "$QV_RUN/bus.log")"
}

qv_bus_answers() {
	dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
		org.freedesktop.DBus.GetId >/dev/null 2>&1
}

# The bus daemon's own answer: busctl status also gathers the owner's credentials, its
# cgroup among them, and fails ("No medium found", systemd 257) where no cgroup2 file system
# is mounted at /sys/fs/cgroup, as in a container or a chroot.
qv_bus_has() { # NAME
	dbus-send --system --print-reply=literal --dest=org.freedesktop.DBus / \
		org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null | grep -qw true
}

qv_bus_wait_name() { poll "$2" qv_bus_has "$1"; } # NAME TIMEOUT

# Starts daemon JOB (qv_in_daemon_ns SETUP CMD..., its output in $QV_RUN/JOB.log, its
# pid in $QV_RUN/JOB.job for net_job_stop) and waits at most TIMEOUT seconds for it to own
# bus name NAME.
qv_bus_daemon_start() { # JOB NAME TIMEOUT SETUP CMD...
	local job=$1 name=$2 timeout=$3 pid
	shift 3
	qv_in_daemon_ns "$@" >>"$QV_RUN/$job.log" 2>&1 &
	pid=$!
	proc_track "$pid"
	echo "$pid" >"$QV_RUN/$job.job"
	qv_bus_wait_name "$name" "$timeout" ||
		fail "$job ($name) did not come on the bus: $(tail -n 20 "$QV_RUN/$job.log")"
}

# Only as a background job (`qv_in_client_bg CMD... &`): net_in_client, but $! is
# then the program's own pid (nsenter, unshare and sh exec it), not that of a
# subshell.
qv_in_client_bg() {
	[ "$(readlink "/proc/$QV_HOLDER/ns/mnt" 2>/dev/null)" = "$QV_MNT_ID" ] ||
		fail "client host is gone"
	exec nsenter -t "$QV_HOLDER" -m -n -u --wd=/ -- "$@"
}

# Runs an argument vector in a mount namespace of its own below the client host's,
# /sys read-only, after the shell commands SETUP; a background job as well.
qv_in_daemon_ns() { # SETUP CMD...
	local setup=$1
	shift
	# shellcheck disable=SC2016
	qv_in_client_bg unshare -m --propagation private sh -c '
		set -e
		mount -o remount,bind,ro /sys
		eval "$1"
		shift
		exec "$@"
	' sh "$setup" "$@"
}

# --- systemd-networkd ----------------------------------------------------------

QV_NETWORKD=/lib/systemd/systemd-networkd

# Starts networkd with DHCPv4 on the given links; it leaves every other link alone.
networkd_start() { # IFACE...
	local ifc net=$QV_RUN/networkd
	net_check_client_resolv
	[ -x "$QV_NETWORKD" ] || fail "systemd-networkd is not installed (systemd; scripts/deps.sh test installs it)"
	id systemd-network >/dev/null 2>&1 || fail "no systemd-network user (systemd makes it)"
	mkdir -p "$net/network" "$net/conf"
	for ifc in "$@"; do
		cat >"$net/network/50-$ifc.network" <<-EOF
			[Match]
			Name=$ifc
			[Network]
			DHCP=ipv4
			LinkLocalAddressing=no
			IPv6AcceptRA=no
			[DHCPv4]
			ClientIdentifier=mac
			SendRelease=yes
		EOF
	done
	# Routes and rules of the other clients' links are none of its business.
	cat >"$net/conf/networkd.conf" <<-'EOF'
		[Network]
		ManageForeignRoutingPolicyRules=no
		ManageForeignRoutes=no
	EOF
	chmod -R a+rX "$net"
	# shellcheck disable=SC2016
	qv_bus_daemon_start networkd org.freedesktop.network1 10 '
		mkdir -p /run/systemd/network /etc/systemd
		mount --bind '"$net/network"' /run/systemd/network
		mkdir -p /etc/systemd/networkd.conf.d
		mount --bind '"$net/conf"' /etc/systemd/networkd.conf.d
	' env SYSTEMD_LOG_LEVEL=debug "$QV_NETWORKD"
}

networkd_stop() { net_job_stop networkd; }

# --- NetworkManager ------------------------------------------------------------

# The unpacked package tree, fetched once into QV_NM_CACHE; skips when it cannot
# be downloaded (no package source), fails when what came does not run.
qv_nm_tree() {
	local cache=${QV_NM_CACHE:?QV_NM_CACHE not set} debs deb
	mkdir -p "$cache"
	cache=$(cd "$cache" && pwd)
	# libnm0 (for nmcli, which the benchmarks time) came later: a tree without it is fetched again.
	if [ ! -x "$cache/root/usr/sbin/NetworkManager" ] ||
		[ ! -e "$cache/root/usr/lib/x86_64-linux-gnu/libnm.so.0" ]; then
		command -v apt-get >/dev/null || skip "no apt-get to fetch NetworkManager"
		debs=$(mktemp -d "$QV_RUN/debs.XXXXXX")
		chmod 755 "$debs"
		(cd "$debs" && apt-get download -q "${QV_NM_DEBS[@]}") >>"$QV_RUN/apt.log" 2>&1 ||
			{ apt-get update -q >>"$QV_RUN/apt.log" 2>&1 &&
				(cd "$debs" && apt-get download -q "${QV_NM_DEBS[@]}") >>"$QV_RUN/apt.log" 2>&1; } ||
			skip "cannot download NetworkManager: $(tail -n 3 "$QV_RUN/apt.log")"
		rm -rf "$cache/root.new"
		mkdir -p "$cache/root.new"
		for deb in "$debs"/*.deb; do
			dpkg-deb -x "$deb" "$cache/root.new" || fail "cannot unpack $deb"
		done
		rm -rf "$cache/root"
		mv "$cache/root.new" "$cache/root"
		rm -rf "$debs"
	fi
	QV_NM_ROOT=$cache/root
	QV_NM_LIBS=$QV_NM_ROOT/usr/lib/x86_64-linux-gnu
	LD_LIBRARY_PATH=$QV_NM_LIBS "$QV_NM_ROOT/usr/sbin/NetworkManager" --version >/dev/null 2>&1 ||
		fail "the unpacked NetworkManager does not run: $(LD_LIBRARY_PATH=$QV_NM_LIBS ldd "$QV_NM_ROOT/usr/sbin/NetworkManager" | grep 'not found')"
}

# A DHCP connection profile for IFACE (file name = connection id); extra lines
# for the [ipv4] section may follow.
nm_profile() { # IFACE [IPV4_LINE...]
	local ifc=$1 dir=$QV_RUN/nm/connections
	shift
	mkdir -p "$dir"
	{
		printf '[connection]\nid=qv-%s\nuuid=%s\ntype=ethernet\ninterface-name=%s\nautoconnect=true\n' \
			"$ifc" "$(cat /proc/sys/kernel/random/uuid)" "$ifc"
		printf '[ipv4]\nmethod=auto\n'
		printf '%s\n' "$@"
		printf '[ipv6]\nmethod=disabled\n'
	} >"$dir/qv-$ifc.nmconnection"
	chmod 600 "$dir/qv-$ifc.nmconnection"
}

# Starts NetworkManager managing only the given links, each with its profile
# (nm_profile first for special ones).
nm_start() { # IFACE...
	local ifc nm=$QV_RUN/nm list=
	net_check_client_resolv
	qv_nm_tree
	mkdir -p "$nm/connections" "$nm/var-lib/NetworkManager" "$nm/conf.d"
	for ifc in "$@"; do
		[ -e "$nm/connections/qv-$ifc.nmconnection" ] || nm_profile "$ifc"
		list=$list${list:+;}interface-name:$ifc
	done
	cat >"$nm/NetworkManager.conf" <<-EOF
		[main]
		plugins=keyfile
		dhcp=internal
		dns=none
		rc-manager=unmanaged
		no-auto-default=*
		[keyfile]
		path=$nm/connections
		unmanaged-devices=*,except:${list//;/,except:}
		[logging]
		level=DEBUG
		domains=DHCP4,DEVICE,CORE
	EOF
	cp "$QV_NM_ROOT"/usr/share/dbus-1/system.d/org.freedesktop.NetworkManager.conf "$QV_RUN/bus/system.d/"
	# Policies load at start; a reload picks up the new file.
	dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
		org.freedesktop.DBus.ReloadConfig >/dev/null
	# shellcheck disable=SC2016
	qv_bus_daemon_start nm org.freedesktop.NetworkManager 15 '
		mount --bind '"$nm/var-lib"' /var/lib
	' env LD_LIBRARY_PATH="$QV_NM_LIBS" "$QV_NM_ROOT/usr/sbin/NetworkManager" --no-daemon \
		--config="$nm/NetworkManager.conf" --config-dir="$nm/conf.d" \
		--state-file="$nm/var-lib/NetworkManager/NetworkManager.state"
}

nm_stop() { net_job_stop nm; }

# --- polkit --------------------------------------------------------------------

# What a desktop user's way to the helper needs: pkexec, and the agent helper that checks
# a password typed to polkit's agent, both set-uid.
polkit_require_pkexec() {
	[ -u /usr/bin/pkexec ] || fail "pkexec is not installed set-uid (scripts/deps.sh installs it)"
	[ -u /usr/lib/polkit-1/polkit-agent-helper-1 ] ||
		fail "polkit-agent-helper-1 is not installed set-uid (scripts/deps.sh installs pkexec, which brings it)"
}

# Starts polkitd on the bus with the machine's actions plus the given policy
# files, and the rules in RULES (JavaScript) in the client host's /etc (private).
polkit_start() { # RULES [POLICY_FILE...]
	local rules=$1 pol=$QV_RUN/polkit
	shift
	[ -x /usr/lib/polkit-1/polkitd ] || fail "polkitd is not installed (scripts/deps.sh installs pkexec, which brings it)"
	mkdir -p "$pol/actions"
	cp /usr/share/polkit-1/actions/*.policy "$pol/actions/"
	[ $# -eq 0 ] || cp "$@" "$pol/actions/"
	chmod -R a+rX "$pol"
	polkit_rules "$rules"
	# shellcheck disable=SC2016
	qv_bus_daemon_start polkit org.freedesktop.PolicyKit1 10 '
		mount --bind '"$pol/actions"' /usr/share/polkit-1/actions
	' /usr/lib/polkit-1/polkitd --no-debug
}

# The helper's polkit action naming the helper where this build put it, for polkit_start;
# prints the file's path.
polkit_helper_action() { # HELPER
	local action=$QV_RUN/org.example.quorvel.dhcp.policy
	sed "s|@QUORVEL_DHCP_HELPER@|$1|" \
		"$(dirname "${BASH_SOURCE[0]}")/../../data/org.example.quorvel.dhcp.policy.in" >"$action" ||
		fail "cannot write the helper's polkit action"
	printf '%s\n' "$action"
}

# Replaces the test's rules; polkitd reloads them when the folder changes.
polkit_rules() { # RULES
	# shellcheck disable=SC2016
	net_in_client sh -c '
		mkdir -p /etc/polkit-1/rules.d
		printf "%s\n" "$1" >/etc/polkit-1/rules.d/10-quorvel-test.rules.new
		chmod 644 /etc/polkit-1/rules.d/10-quorvel-test.rules.new
		mv /etc/polkit-1/rules.d/10-quorvel-test.rules.new /etc/polkit-1/rules.d/10-quorvel-test.rules
	' sh "$1"
}

# A client host whose links vc0..vcN-1 NetworkManager leases from one server each; returns
# once every link has its address. For the benchmarks, which need N links of one daemon.
nm_links_start() { # N
	local i names=()
	net_init
	for ((i = 0; i < $1; i++)); do
		net_add_pair "$i"
		net_server_start "$i"
		names+=("vc$i")
	done
	qv_bus_start
	nm_start "${names[@]}"
	for ((i = 0; i < $1; i++)); do
		net_wait_address "vc$i" 60 "$(net_subnet "$i")." || fail "NetworkManager got no lease on vc$i"
	done
}
