#!/usr/bin/env bash
# Two release builds of the same sources, from two copies at different paths,
# into two build folders, one after the other, must give the same bytes: the
# DLL, the Windows and the native plug-ins, the native module library and
# vorlix-host, and all of them once their debug information is split off;
# and the same manual page. Only what ships is built (the release presets
# build no tests, and only the native one the tool), so this stays cheap.
#   reproducible.sh SOURCE WORK [JOBS]
# The first copy's libraries stay behind as they ship, stripped, in
# WORK/first/shipped/ (same relative paths as in the copy), for the tests of
# what ships.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SOURCE WORK [JOBS]" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
work=$2
jobs=${3:-2}
copies=("$work/first" "$work/a/much/longer/path/to/the/second")
# The binaries must not depend on the time at all: without SOURCE_DATE_EPOCH
# a linker stamps PE files with the clock unless told not to.
unset SOURCE_DATE_EPOCH

rm -rf "$work"
# The files git knows of, as they stand in the checkout (so uncommitted work
# is tested too); outside a git checkout (an unpacked source archive),
# everything but the build and release folders.
source_files() {
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard
  else
    (cd "$source_dir" && find . \( -path ./build -o -path ./dist \) -prune -o -type f -print0)
  fi
}
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  source_files | (cd "$source_dir" && tar --null --no-recursion --ignore-failed-read -T - -cf - 2>/dev/null) |
    tar -xf - -C "$copy"
done

# The binaries of one copy's release builds, relative to its folder.
binaries() {
  (cd "$1" && find build/release-win32 build/release-win64 build/release-native -path '*/CMakeFiles' -prune -o \
    \( -name '*.dll' -o -name '*.so' -o -name '*.clap' -o -name '*.vst3' -o -path '*/bin/vorlix-host' \) \
    -type f -print | sort)
}

for copy in "${copies[@]}"; do
  echo "== release builds in $copy"
  for preset in release-win32 release-win64 release-native; do
    (cd "$copy" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs" >/dev/null)
  done
  # Split as ./dev release does.
  for binary in $(binaries "$copy"); do
    preset=${binary#build/}
    preset=${preset%%/*}
    objcopy=$(sed -n 's/^CMAKE_OBJCOPY:[A-Z]*=//p' "$copy/build/$preset/CMakeCache.txt")
    mkdir -p "$(dirname "$copy/shipped/$binary")"
    cp "$copy/$binary" "$copy/shipped/$binary"
    "$source_dir/tools/release/split-debug.sh" "$objcopy" "$copy/shipped/$binary" "$copy/debug/$binary.debug"
  done
  sleep 1  # the second build is at least a second later
done

first=$(binaries "${copies[0]}")
second=$(binaries "${copies[1]}")
if [ "$first" != "$second" ]; then
  echo "FAIL: the two builds made different files:" >&2
  diff <(echo "$first") <(echo "$second") >&2 || true
  exit 1
fi
[ -n "$first" ] || { echo "FAIL: the release builds made no library" >&2; exit 1; }

failed=0
for binary in $first; do
  for file in "$binary" "shipped/$binary" "debug/$binary.debug"; do
    if cmp -s "${copies[0]}/$file" "${copies[1]}/$file"; then
      echo "same  $file ($(stat -c %s "${copies[0]}/$file") bytes)"
    else
      echo "FAIL  $file differs in $(cmp -l "${copies[0]}/$file" "${copies[1]}/$file" 2>/dev/null | wc -l) bytes" >&2
      failed=1
    fi
  done
done
# The manual page as help2man makes it from the program, but for the month
# on its .TH line: the build's without SOURCE_DATE_EPOCH, the commit's in
# ./dev release.
page=build/release-native/tools/vorlix-host/vorlix-host.1
if [ ! -f "${copies[0]}/$page" ]; then
  echo "FAIL: the release build made no $page" >&2
  failed=1
elif cmp -s <(grep -v '^\.TH ' "${copies[0]}/$page") <(grep -v '^\.TH ' "${copies[1]}/$page"); then
  echo "same  $page, but for its date ($(stat -c %s "${copies[0]}/$page") bytes)"
else
  echo "FAIL  $page differs:" >&2
  diff "${copies[0]}/$page" "${copies[1]}/$page" >&2 || true
  failed=1
fi
exit $failed
