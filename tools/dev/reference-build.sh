# The library of another build, to benchmark beside this one; sourced by
# ./dev.
#   reference_library TARGET REF   prints the path of that library, building
#                                  it first if need be
# TARGET is win32 (vorlix.dll) or native (vorlix.so). REF is a path to such
# a file, or a commit (a hash or a tag) whose sources are taken out with git
# archive and built into build/reference/<TARGET>-<hash>/.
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

reference_library() {
  local target="$1" ref="$2"
  if [ -f "$ref" ]; then
    echo "$ref"
    return 0
  fi
  local hash
  hash=$(git -C "$ROOT" rev-parse --verify --short=12 "$ref^{commit}") || {
    echo "neither a file nor a commit: $ref" >&2
    return 1
  }
  local dir="$ROOT/build/reference/$target-$hash" file=vorlix.so toolchain=()
  if [ "$target" = win32 ]; then
    file=vorlix.dll
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/toolchain-i686-w64-mingw32.cmake")
  fi
  if [ ! -f "$dir/$file" ]; then
    echo "== building the $target library of $ref ($hash) into $dir" >&2
    rm -rf "$dir" && mkdir -p "$dir/src"
    git -C "$ROOT" archive "$hash" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" "${toolchain[@]}" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DVORLIX_BUILD_TESTS=OFF -DVORLIX_BUILD_TOOLS=OFF -DVORLIX_BUILD_BENCH=OFF >/dev/null &&
      cmake --build "$dir/build" -j "$JOBS" --target vorlix >/dev/null || {
      echo "cannot build the library of $ref" >&2
      return 1
    }
    cp "$(find "$dir/build" -name "$file" -not -path '*/lv2/*' | head -n 1)" "$dir/$file" || return 1
  fi
  echo "$dir/$file"
}
