#!/bin/bash
# ./dev install-lv2 DIR, run from another folder with a relative DIR: the
# bundle lands under that folder, not under the checkout. dpkg-query and
# cmake are stand-ins, so no package or build step runs; only cmake
# --install reaches the real cmake, which installs the bundle the native
# build made.
set -euo pipefail
dev=$1
root=$(cd "$(dirname "$dev")" && pwd)
work=$(mktemp -d)
name="install-check-$$"
trap 'rm -rf "$work"; [ -d "$root/$name" ] && rm -rf "${root:?}/$name"; true' EXIT
mkdir -p "$work/bin" "$work/here"
printf '#!/bin/sh\n[ "$1" = --install ] && exec %s "$@"\nexit 0\n' "$(command -v cmake)" >"$work/bin/cmake"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/cmake" "$work/bin/dpkg-query"
cd "$work/here"
PATH="$work/bin:$PATH" "$dev" install-lv2 "$name/lv2" </dev/null
if [ -d "$root/$name" ]; then
  echo "FAIL: installed under the checkout ($root/$name), not the current folder"
  exit 1
fi
test -f "$work/here/$name/lv2/vorlix.lv2/manifest.ttl" || { echo "FAIL: no bundle in $work/here/$name/lv2"; exit 1; }
echo "installed under the current folder"
