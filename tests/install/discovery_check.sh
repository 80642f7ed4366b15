#!/bin/bash
# What a musician gets from ./dev install-plugins in a fresh home folder: lilv
# (lv2ls) and Ardour find the plug-ins there with no search path set.
# Ardour finds VST3 bundles by its folders (~/.vst3 first) and indexes each
# with its scanner, as its plug-in manager does for every bundle it finds
# there; it then lists a VST3 plug-in only if the bundle lies in one of its
# folders, and an LV2 plug-in where lilv finds it. Before the install, with
# the build's own bundle indexed, it lists none of ours; after it, neither
# lists the CV plug-in, which is not part of the install.
#   discovery_check.sh DEV ARDOUR_LIBRARY_DIR WORK
set -euo pipefail
dev=$1 ardour_lib=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/install/dev_without_builds.sh
. "$here/dev_without_builds.sh"
rm -rf "$work"
dev_without_builds "$work/bin"
fresh_home "$work/home"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work"
root=$(cd "$(dirname "$dev")" && pwd)

scan() {
  (cd "$ardour_lib" && LD_LIBRARY_PATH=$ardour_lib ./ardour-vst3-scanner "$@") >"$work/scan.txt" 2>&1 ||
    { cat "$work/scan.txt"; fail "ardour-vst3-scanner failed"; }
  grep -E "Found Plugin|Saved" "$work/scan.txt" || true
}
# Ours among the plug-ins Ardour lists, as "TYPE<tab>NAME<tab>ID<tab>PATH".
ardour_lists() {
  ardour7-lua "$here/discovery.lua" "$work/session" discovery </dev/null >"$work/listed.txt" 2>&1 ||
    { cat "$work/listed.txt"; fail "ardour7-lua discovery.lua failed"; }
  sed -n 's/^plugin\t//p' "$work/listed.txt" | grep 'qz:Vorlix' || true
}

ardour7-new_session -s 48000 -m 2 "$work/session" discovery </dev/null >"$work/new_session.txt" 2>&1 ||
  { cat "$work/new_session.txt"; fail "ardour7-new_session failed"; }
echo "== before: Ardour, with the build's VST3 bundle (outside its folders) indexed"
scan "$root/build/native/vst3/vorlix.vst3"
before=$(ardour_lists)
[ -z "$before" ] || fail "before the install Ardour lists already
$before"

echo "== HOME=$HOME ./dev install-plugins"
"$dev" install-plugins </dev/null

echo "== lv2ls"
lv2ls | tee "$work/lv2ls.txt" | grep vorlix || true
for uri in https://vorlix.example/lv2/vorlix https://vorlix.example/lv2/vorlix-stereo; do
  grep -qx "$uri" "$work/lv2ls.txt" || fail "lv2ls does not list $uri"
done
! grep -qx https://vorlix.example/lv2/vorlix-cv "$work/lv2ls.txt" ||
  fail "lv2ls lists the CV plug-in, which ./dev install-plugins leaves out"

echo "== Ardour: the bundles in its VST3 folder ~/.vst3 through ardour-vst3-scanner"
scan "$HOME"/.vst3/*.vst3

echo "== Ardour: the plug-ins it lists (ardour7-lua, a fresh session)"
listed=$(ardour_lists)
echo "$listed"
vst3_binary="$HOME/.vst3/vorlix.vst3/Contents/$(uname -m)-linux/vorlix.so"
for expected in "LV2	qz:Vorlix	https://vorlix.example/lv2/vorlix	" \
                "LV2	qz:Vorlix Stereo	https://vorlix.example/lv2/vorlix-stereo	" \
                "VST3	qz:Vorlix	C1F6C23A83B9E542D6D5ECCD61B3921A	$vst3_binary" \
                "VST3	qz:Vorlix Stereo	0E86FC18124EDB33C987FA2AF2B570F1	$vst3_binary"; do
  grep -qF "$expected" <<<"$listed" || fail "Ardour does not list [$expected]"
done
! grep -qF "qz:Vorlix CV" <<<"$listed" || fail "Ardour lists the CV plug-in, which ./dev install-plugins leaves out"

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
echo "lv2ls and Ardour find the plug-ins that ./dev install-plugins put into a fresh home"
