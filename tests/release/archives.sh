#!/usr/bin/env bash
# The release's archives, packed by ./dev release's own steps from the
# release builds that reproducible.sh leaves in its first copy, and checked
# as ./dev release checks them: every archive holds exactly its files, in
# one folder named like it; the x64 and the x86 Windows plug-ins each have
# an archive of their own; the Linux plug-ins hold both LV2 bundles;
# vorlix-host for Linux comes with its library and manual page and runs
# where it is unpacked. Left out: validate of the win32 DLL under Wine
# (release.shipped_dll_validate's) and the formats' own validators, which
# the validator tests run on each suite's plug-ins and ./dev release on the
# archives' (under Wine here they would each need a prefix booted in the
# copy).
#   archives.sh SOURCE COPY WORK
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE COPY WORK" >&2; exit 2; }
source_dir=$1 copy=$2 work=$3
ROOT=$copy
JOBS=2
# shellcheck source=tools/dev/release.sh
. "$copy/tools/dev/release.sh"
release_check_validators() { echo "  validators: left to the validator tests and ./dev release"; }
version=$(release_version)
name="vorlix-$version"
arch=$(uname -m)
export SOURCE_DATE_EPOCH=1798000000  # a commit's time
rm -rf "$work"
mkdir -p "$work/dist"

release_pack_builds "$work" "$name" "$version" "$arch"
# The sources: the checkout's commit, or outside a git checkout (an
# unpacked source archive) the copy's files as git archive would lay them.
if git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
  release_source_archive "$source_dir" HEAD "$work/dist/$name-src.tar.gz" "$name"
else
  tar -czf "$work/dist/$name-src.tar.gz" --exclude=./build --exclude=./dist --transform "s|^\.|$name|" -C "$copy" .
fi
release_sums "$work/dist" "$name" "$arch"

echo "== checking what ships"
release_check_archives "$work" "$name" "$arch" "$version"
release_check_plugins "$work/check/unpacked" "$name" "$arch"
release_check_host_linux "$work/check/unpacked/$name-host-linux-$arch"
rm -rf "$work"
