#!/usr/bin/env bash
# Splits a shared library's debug information off into its own file.
#   split-debug.sh OBJCOPY FILE DEBUG_FILE
# DEBUG_FILE gets the debug sections; FILE is stripped in place and names
# DEBUG_FILE by a debuglink (its base name and CRC), which is how a debugger
# finds it again when the two lie side by side.
#
# objcopy writes a fresh time stamp into a PE file's header, from
# SOURCE_DATE_EPOCH when that is set; 0 keeps it the 0 that the linker left
# (--no-insert-timestamp). ELF files carry no time stamp.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 OBJCOPY FILE DEBUG_FILE" >&2; exit 2; }
objcopy=$1 file=$2 debug=$3

mkdir -p "$(dirname "$debug")"
SOURCE_DATE_EPOCH=0 "$objcopy" --only-keep-debug "$file" "$debug"
SOURCE_DATE_EPOCH=0 "$objcopy" --strip-all --add-gnu-debuglink="$debug" "$file" "$file.stripped"
mv "$file.stripped" "$file"
