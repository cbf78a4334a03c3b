#!/usr/bin/env bash
# What the desktop reads about the program: the launcher, the AppStream entry, the helper's
# polkit action and the manual pages (the program's and its command line's) pass their
# validators without a word, the first three speak English, Chinese and German,
# and they, the package and the build agree on the application id, the programs' names and
# the version; the command line's completion is shell that bash reads.
# Usage: data_test.sh SOURCE_DIR APP_ID VERSION PROGRAM_NAME CTL_NAME
set -euo pipefail
top=$1 app_id=$2 version=$3 program=$4 ctl=$5
status=0
fail() { echo "FAIL: $*"; status=1; }
for t in desktop-file-validate appstreamcli xmllint man dpkg-parsechangelog; do
  command -v "$t" >/dev/null || { echo "SKIP: $t is not installed (scripts/deps.sh test)"; exit 77; }
done
desktop=$top/data/$app_id.desktop
metainfo=$top/data/$app_id.metainfo.xml
manpage=$top/data/$program.1
policy=$top/data/org.example.quorvel.dhcp.policy.in
dtd=/usr/share/polkit-1/policyconfig-1.dtd

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate failed: $out"
# Only the pedantic note on the capital letter that the application id asks for may remain,
# and infos one release's validator gives for what the other's requires, by tag:
# - unknown-tag developer: AppStream 1.0 (Debian 13) wants <developer id><name> in place of
#   the deprecated <developer_name>; AppStream 0.16 (Debian 12) does not know the block yet.
tolerated='^I: [^ ]+: unknown-tag developer$'
grep -E '^[EWI]: ' <<<"$out" | grep -Ev "$tolerated" && fail "appstreamcli validate: $out"
# polkitd's own DTD, as polkitd reads the file.
[ -f "$dtd" ] || { echo "SKIP: $dtd is missing (polkitd)"; exit 77; }
out=$(xmllint --noout --dtdvalid "$dtd" "$policy" 2>&1) || fail "xmllint $policy: $out"

# Chinese as "zh", so that Taiwan's and Hong Kong's locales find it too.
for lang in zh de; do
  for k in Name GenericName Comment Keywords; do
    grep -q "^$k\[$lang\]=." "$desktop" || fail "the launcher has no ${k}[$lang]"
  done
  for tag in name summary p; do
    grep -q "<$tag xml:lang=\"$lang\">" "$metainfo" || fail "the AppStream entry has no $tag in $lang"
  done
  for tag in description message; do
    grep -q "<$tag xml:lang=\"$lang\">" "$policy" || fail "the polkit action has no $tag in $lang"
  done
done
for page in "$manpage" "$top/data/$ctl.1"; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) ||
    fail "man failed on $page"
  [ -z "$out" ] || fail "man --warnings $page: $out"
  grep -q "^\.TH .*\"Quorvel $version\"" "$page" || fail "$page is not of version $version"
done
bash -n "$top/data/$ctl.bash-completion" || fail "the completion is no bash"
# shellcheck disable=SC1090 # the completion under test
out=$(bash -c '. "$1"; complete -p "$2"' completion "$top/data/$ctl.bash-completion" "$ctl") ||
  fail "the completion registers nothing for $ctl"

key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Icon)" = "$app_id" ] || fail "Icon=$(key Icon), not $app_id"
[ "$(key Exec)" = "$program" ] || fail "Exec=$(key Exec), not $program"
# Qt names the window class after the program; shells match it with StartupWMClass.
[ "$(key StartupWMClass)" = "$program" ] || fail "StartupWMClass=$(key StartupWMClass)"
python3 - "$metainfo" "$app_id" "$version" "$program" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET
path, app_id, version, program = sys.argv[1:]
root = ET.parse(path).getroot()
checks = {
    "id": root.findtext("id"),
    "launchable": root.findtext("launchable"),
    "binaries": [b.text for b in root.findall("provides/binary")],
    "newest release": root.find("releases/release").get("version"),
}
# quorvelctl is another package's: a software centre asked for it must not offer the dialog.
want = {"id": app_id, "launchable": app_id + ".desktop", "binaries": [program],
        "newest release": version}
for name, value in checks.items():
    if value != want[name]:
        print(f"FAIL: metainfo {name} is {value}, not {want[name]}")
        sys.exit(1)
PY
changelog=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
[ "$changelog" = "$version" ] || fail "debian/changelog says $changelog, the build $version"
[ $status -eq 0 ] && echo "PASS: launcher, AppStream entry, polkit action, manual pages and completion are clean and agree"
exit $status
