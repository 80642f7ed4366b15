#!/bin/bash
# ./dev install-plugins for one user, into a scratch home: the LV2 bundle
# (the mono and the stereo plug-in; the CV bundle is not installed), the
# CLAP file and the VST3 bundle land in HOME's .lv2, .clap and .vst3 and
# nowhere else, a second install replaces each whole (no file of the first
# stays inside), the user's other plug-ins stay, a relative folder is taken
# from the current folder, and lilv finds the bundle in the home folder with
# no LV2_PATH.
#   install_plugins_check.sh DEV WORK
set -euo pipefail
dev=$1 work=$2
root=$(cd "$(dirname "$dev")" && pwd)
arch=$(uname -m)
# shellcheck source=tests/install/dev_without_builds.sh
. "$(dirname "$0")/dev_without_builds.sh"
rm -rf "$work"
dev_without_builds "$work/bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

ours=".clap/vorlix.clap
.lv2/vorlix.lv2/manifest.ttl
.lv2/vorlix.lv2/vorlix.so
.lv2/vorlix.lv2/vorlix.ttl
.vst3/vorlix.vst3/Contents/$arch-linux/vorlix.so"
theirs=".clap/other.clap
.lv2/other.lv2/manifest.ttl
.vst3/other.vst3/Contents/$arch-linux/other.so"
files_in() { (cd "$1" && find . -type f ! -path './.cache/*' ! -path './.config/*' | sed 's|^\./||' | sort); }

# The user's own plug-ins, and files of an older install inside ours.
home="$work/home"
for file in $theirs .lv2/vorlix.lv2/older.ttl .vst3/vorlix.vst3/Contents/older.txt .clap/vorlix.clap; do
  mkdir -p "$(dirname "$home/$file")"
  echo "already there" >"$home/$file"
done
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && fresh_home "$home" && "$dev" install-plugins </dev/null) >"$work/first.log" ||
  { cat "$work/first.log"; fail "./dev install-plugins failed"; }
expected=$(sort <<<"$ours
$theirs")
got=$(files_in "$home")
[ "$got" = "$expected" ] || fail "the home folder holds
$got
not
$expected"
for file in $theirs; do
  [ "$(cat "$home/$file")" = "already there" ] || fail "$file, the user's own, was changed"
done
cmp -s "$home/.clap/vorlix.clap" "$root/build/native/clap/vorlix.clap" || fail ".clap/vorlix.clap is not the build's"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "it wrote into the current folder: $(ls -A "$work/elsewhere")"

# lilv's own search, with no LV2_PATH: the home folder's bundle.
for uri in https://vorlix.example/lv2/vorlix https://vorlix.example/lv2/vorlix-stereo; do
  bundle=$(fresh_home "$home" && lv2info "$uri" 2>/dev/null | sed -n 's/^[[:space:]]*Bundle:[[:space:]]*//p')
  [ "$bundle" = "file://$home/.lv2/vorlix.lv2/" ] || fail "lv2info finds $uri in [$bundle], not in $home/.lv2"
done

# A relative folder, from another folder than the checkout.
mkdir -p "$work/here"
(cd "$work/here" && "$dev" install-plugins rel/home </dev/null) >"$work/relative.log" ||
  { cat "$work/relative.log"; fail "./dev install-plugins rel/home failed"; }
[ "$(files_in "$work/here/rel/home")" = "$ours" ] || fail "./dev install-plugins rel/home did not install into $work/here/rel/home"
[ ! -e "$root/rel" ] || { rm -rf "${root:?}/rel"; fail "./dev install-plugins rel/home installed under the checkout"; }

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
echo "installed into the home folder's .lv2, .clap and .vst3, replacing the older install whole"
