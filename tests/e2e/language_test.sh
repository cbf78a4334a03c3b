#!/usr/bin/env bash
# The real program in the user's language, read through AT-SPI as a screen reader reads it,
# for each locale of a table: the box that says the host has no adapter (the system's
# reason), the dialog's caption and buttons, the About box and always-on-top reached by their
# window-menu mnemonics, and Alt+each button's mnemonic, which presses it: without an adapter each
# command fails to read the interface table and says so in two boxes. Screenshots of the
# English and German dialogs, menus and About boxes go to the artifacts folder.
# Everything runs in a network namespace of the test's own with loopback alone; the locales
# are built into a folder of its own (LOCPATH), the machine's stay as they are.
# Usage: language_test.sh QUORVEL ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/testlib.sh
source "$here/../lib/testlib.sh"
app=$(realpath "$1")
artifacts=$2
need_built "$app"
need_atspi

if [ "${QV_LANGUAGE_HOST:-}" != private ]; then
	need_root "a network namespace with loopback alone"
	need_tools unshare localedef import
	rc=0
	QV_LANGUAGE_HOST=private unshare --net "$0" "$@" || rc=$?
	exit "$rc"
fi
mkdir -p "$artifacts"

locales=$QV_TMP/locale
mkdir -p "$locales"
for l in en_US de_DE de_AT zh_TW zh_CN pt_BR; do
	localedef -i "$l" -f UTF-8 "$locales/$l.UTF-8" >>"$QV_TMP/localedef.log" 2>&1 ||
		[ -f "$locales/$l.UTF-8/LC_CTYPE" ] || fail "cannot build the locale $l: $(cat "$QV_TMP/localedef.log")"
done

atspi_start

# What each language shows: the program's own resources, and the English and German modules.
declare -A shows
shows[own]='"caption": "IP Configuration",
 "buttons": ["...", "确定", "释放[s]", "刷新[n]", "全部释放[a]", "全部刷新[w]"],
 "about_key": "a", "top_key": "t", "about": "关于 Quorvel", "about_texts": ["Quorvel 版本 1.1"],
 "mnemonics": ["alt+s", "alt+n", "alt+a", "alt+w"],
 "read_failed": "获取网卡信息失败.", "reason_prefix": "错误信息: "'
shows[en]='"caption": "IP Configuration",
 "buttons": ["...", "OK", "Release", "Renew", "Release All", "Renew All"],
 "about_key": "a", "top_key": "t", "about": "About Quorvel",
 "about_texts": ["Quorvel Version 1.1", "Copyright (C) 2026 Omrik Studio"],
 "mnemonics": ["alt+r", "alt+n", "alt+a", "alt+w"],
 "read_failed": "The adapter information could not be read.", "reason_prefix": "Error: "'
shows[de]='"caption": "IP-Konfiguration",
 "buttons": ["...", "OK", "Freigeben", "Erneuern", "Alle freigeben", "Alle erneuern"],
 "about_key": "i", "top_key": "h", "about": "Info über Quorvel",
 "about_texts": ["Quorvel Version 1.1", "E-Mail: quorvel@example.org"],
 "mnemonics": ["alt+f", "alt+e", "alt+r", "alt+u"],
 "read_failed": "Die Adapterinformationen konnten nicht gelesen werden.",
 "reason_prefix": "Fehler: "'
# The system's reason for "no adapter" in each of its languages.
shows[english]='"no_adapter": "No network adapter was found."'
shows[chinese]='"no_adapter": "没有找到网卡。"'
shows[german]='"no_adapter": "Es wurde kein Netzwerkadapter gefunden."'

# name | environment | resources | reasons | screenshots
cases=(
	"C|LANG=C|own|english|"
	"en_US|LANG=en_US.UTF-8|en|english|english"
	"de_DE|LANG=de_DE.UTF-8|de|german|german"
	"de_AT|LANG=de_AT.UTF-8|de|german|"
	"LANGUAGE=fr:de|LANGUAGE=fr:de LANG=en_US.UTF-8|de|german|"
	"zh_TW|LANG=zh_TW.UTF-8|own|chinese|"
	"zh_CN|LANG=zh_CN.UTF-8|own|chinese|"
	"no module (pt_BR)|LANG=pt_BR.UTF-8|own|english|"
)
keep_going
n=0
for c in "${cases[@]}"; do
	IFS='|' read -r name environment resources reasons shot <<<"$c"
	expected="{${shows[$resources]}, ${shows[$reasons]}}"
	prefix=${shot:+$artifacts/language-$shot}
	n=$((n + 1))
	config=$QV_TMP/config-$n
	mkdir -p "$config"
	log "$name"
	# shellcheck disable=SC2086 # the case's assignments, one word each
	start_bg "$QV_TMP/app.log" env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $environment \
		LOCPATH="$locales" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$config" "$app"
	pid=$BG_PID
	# -B: run as root, the checker leaves no cache of atspi_tree.py in the checkout.
	/usr/bin/python3 -B "$here/language_check.py" "$(basename "$app")" "$expected" "$prefix" \
		"$config/Omrik/$(basename "$app").conf" ||
		fail "$name (above); the program said: $(cat "$QV_TMP/app.log")"
	proc_stop "$pid"
	: >"$QV_TMP/app.log"
done
checks_done "the dialog, its window menu, About box and failure boxes speak each locale's language; screenshots in $artifacts"
