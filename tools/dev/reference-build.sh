# The library of another build, to benchmark beside this one; sourced by
# ./dev.
#   reference_library TARGET REF   prints the path of that library, building
#                                  it first if need be
#   reference_plugins REF          prints the folder holding that commit's
#                                  native plug-ins (vorlix.lv2/, vorlix.clap,
#                                  vorlix.vst3/), building them first if need be
# TARGET is win32 (vorlix.dll) or native (vorlix.so). REF is a path to such
# a file (for reference_plugins, to such a folder), or a commit (a hash or a
# tag) whose sources are taken out with git archive and built into
# build/reference/<TARGET>-<hash>/ (plugins-<hash>/).
#
# A commit is built with the flags its release would have (-O2, without the
# debug information, which changes no instruction), so the library built
# from a release's commit has the code of that release's archive. Building
# from the commit's own sources rather than a downloaded archive keeps the
# comparison within this repository.

# The last release: its version and the commit it was made from (set after
# each release, by the commit that follows it).
REFERENCE_RELEASE_VERSION=1.1.0
REFERENCE_RELEASE_COMMIT=1d32e7c

# Takes the sources of commit HASH out into DIR/src and builds TARGETS of
# them in DIR/build, as the release would (options before the targets: -D...).
reference_build() {
  local dir="$1" ref="$2" hash="$3"
  shift 3
  local options=() targets=() names=()
  for a in "$@"; do
    if [[ "$a" == -D* ]]; then options+=("$a"); else targets+=(--target "$a") && names+=("$a"); fi
  done
  rm -rf "$dir" && mkdir -p "$dir/src"
  git -C "$ROOT" archive "$hash" | tar -x -C "$dir/src"
  cmake -S "$dir/src" -B "$dir/build" "${options[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DVORLIX_BUILD_TESTS=OFF -DVORLIX_BUILD_TOOLS=OFF -DVORLIX_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$dir/build" -j "$JOBS" "${targets[@]}" >/dev/null || {
    echo "cannot build ${names[*]} of $ref" >&2
    return 1
  }
}

# The commit REF names, as a 12-digit hash.
reference_commit() {
  git -C "$ROOT" rev-parse --verify --short=12 "$1^{commit}" 2>/dev/null || {
    echo "neither a file nor a commit: $1" >&2
    return 1
  }
}

reference_library() {
  local target="$1" ref="$2"
  if [ -f "$ref" ]; then
    echo "$ref"
    return 0
  fi
  local hash
  hash=$(reference_commit "$ref") || return 1
  local dir="$ROOT/build/reference/$target-$hash" file=vorlix.so toolchain=()
  if [ "$target" = win32 ]; then
    file=vorlix.dll
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/toolchain-i686-w64-mingw32.cmake")
  fi
  if [ ! -f "$dir/$file" ]; then
    echo "== building the $target library of $ref ($hash) into $dir" >&2
    reference_build "$dir" "$ref" "$hash" "${toolchain[@]}" vorlix || return 1
    cp "$(find "$dir/build" -name "$file" -not -path '*/lv2/*' | head -n 1)" "$dir/$file" || return 1
  fi
  echo "$dir/$file"
}

reference_plugins() {
  local ref="$1"
  if [ -d "$ref" ]; then
    echo "$ref"
    return 0
  fi
  local hash
  hash=$(reference_commit "$ref") || return 1
  local dir="$ROOT/build/reference/plugins-$hash"
  if [ ! -f "$dir/vorlix.clap" ]; then
    echo "== building the native plug-ins of $ref ($hash) into $dir" >&2
    reference_build "$dir" "$ref" "$hash" vorlix_lv2 vorlix_clap vorlix_vst3 || return 1
    cp -R "$(find "$dir/build" -type d -name vorlix.lv2 | head -n 1)" "$dir/" &&
      cp -R "$(find "$dir/build" -type d -name vorlix.vst3 | head -n 1)" "$dir/" &&
      cp "$(find "$dir/build" -type f -name vorlix.clap | head -n 1)" "$dir/vorlix.clap" || return 1
  fi
  echo "$dir"
}
