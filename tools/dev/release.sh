# The release; sourced by ./dev, which sets ROOT and JOBS.
#   release_make DIST   build the artefacts of the checked-out commit in
#                       build/release/, check them, then replace DIST with
#                       them (nothing is written to DIST on a failure)
#
# What goes into DIST (VERSION from project() in the top CMakeLists.txt):
#   vorlix-VERSION-win32.zip              vorlix.dll, LICENSE, README.txt
#   vorlix-VERSION-lv2-linux-ARCH.tar.gz  the bundles vorlix.lv2/ and vorlix-cv.lv2/
#   vorlix-VERSION-plugins-windows-x64.zip
#                                         vorlix.vst3/ (x86_64-win), vorlix.clap,
#                                         LICENSE, THIRD-PARTY, README.txt
#   vorlix-VERSION-plugins-linux-ARCH.tar.gz
#                                         vorlix.vst3/ (ARCH-linux), vorlix.clap,
#                                         vorlix.lv2/, LICENSE, THIRD-PARTY, README.txt
#   vorlix-VERSION-src.tar.gz             git archive of the commit
#   SHA256SUMS                            of those five
#   debug/                                the split-off debug information,
#                                         for crash reports; not for download
#
# Every time in the archives is the commit's time (SOURCE_DATE_EPOCH), so
# two releases of one commit are byte-identical wherever and whenever they
# are made (see cmake/Reproducible.cmake for the binaries).

release_fail() {
  echo "./dev release: $*" >&2
  return 1
}

release_version() {
  sed -n 's/^project(vorlix VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$ROOT/CMakeLists.txt"
}

# The value of a variable in a build folder's CMake cache.
release_cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

release_make() {
  local dist="$1"
  local version name commit arch
  version=$(release_version)
  [ -n "$version" ] || release_fail "no project(vorlix VERSION x.y.z) in CMakeLists.txt" || return 1
  name="vorlix-$version"
  commit=$(git -C "$ROOT" rev-parse --verify HEAD) || release_fail "not a git checkout" || return 1
  if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
    release_fail "the checkout has uncommitted changes; a release is made from a commit (commit or stash them first)"
    return 1
  fi
  SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct "$commit")
  export SOURCE_DATE_EPOCH
  arch=$(uname -m)
  echo "== release $version of ${commit:0:12} (commit time $SOURCE_DATE_EPOCH)"

  local work="$ROOT/build/release"
  local out="$work/dist"
  rm -rf "$work"
  mkdir -p "$out"

  echo "== building the release presets"
  # From empty folders, so that nothing left by an earlier build is packed.
  rm -rf "$ROOT/build/release-win32" "$ROOT/build/release-win64" "$ROOT/build/release-native"
  cmake --preset release-win32 >/dev/null && cmake --build --preset release-win32 -j "$JOBS" || return 1
  cmake --preset release-win64 >/dev/null && cmake --build --preset release-win64 -j "$JOBS" || return 1
  cmake --preset release-native >/dev/null && cmake --build --preset release-native -j "$JOBS" || return 1
  local win_objcopy win64_objcopy native_objcopy
  win_objcopy=$(release_cache_value "$ROOT/build/release-win32" CMAKE_OBJCOPY)
  win64_objcopy=$(release_cache_value "$ROOT/build/release-win64" CMAKE_OBJCOPY)
  native_objcopy=$(release_cache_value "$ROOT/build/release-native" CMAKE_OBJCOPY)

  echo "== $name-win32.zip"
  local win="$work/stage/win32"
  mkdir -p "$win"
  cp "$ROOT/build/release-win32/plugin/vorlix.dll" "$win/"
  "$ROOT/tools/release/split-debug.sh" "$win_objcopy" "$win/vorlix.dll" "$out/debug/$name-win32/vorlix.dll.debug"
  cp "$ROOT/LICENSE" "$win/"
  # Windows line ends for the one file a Windows user opens.
  sed "s/@VERSION@/$version/g; s/\$/\r/" "$ROOT/tools/release/README.txt.in" >"$win/README.txt"
  python3 "$ROOT/tools/release/pack.py" zip "$out/$name-win32.zip" "$win" --mtime "$SOURCE_DATE_EPOCH"

  echo "== $name-lv2-linux-$arch.tar.gz"
  local bundle="$ROOT/build/release-native/lv2/vorlix.lv2"
  if [ ! -f "$bundle/manifest.ttl" ]; then
    release_fail "the release-native build made no LV2 bundle ($bundle/manifest.ttl is missing)"
    return 1
  fi
  local lv2="$work/stage/lv2"
  mkdir -p "$lv2"
  # The CV plug-in's bundle beside it, for the hosts that route CV.
  cp -R "$bundle" "$ROOT/build/release-native/lv2-cv/vorlix-cv.lv2" "$lv2/" || return 1
  local so
  for so in "$lv2"/*.lv2/*.so; do
    "$ROOT/tools/release/split-debug.sh" "$native_objcopy" "$so" \
      "$out/debug/$name-lv2-linux-$arch/$(basename "$so").debug"
  done
  cp "$ROOT/LICENSE" "$lv2/vorlix.lv2/"
  cp "$ROOT/LICENSE" "$lv2/vorlix-cv.lv2/"
  python3 "$ROOT/tools/release/pack.py" tar.gz "$out/$name-lv2-linux-$arch.tar.gz" "$lv2" --mtime "$SOURCE_DATE_EPOCH"

  release_plugins_windows "$work" "$name" "$version" "$win64_objcopy" || return 1
  release_plugins_linux "$work" "$name" "$version" "$arch" "$native_objcopy" || return 1

  echo "== $name-src.tar.gz"
  # git archive stamps every entry with the commit's time; its modes follow
  # tar.umask and its line ends the eol settings, so both are pinned here.
  git -C "$ROOT" -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf \
    archive --format=tar --prefix="$name/" "$commit" | gzip -9 -n >"$out/$name-src.tar.gz"

  (cd "$out" && sha256sum "$name-win32.zip" "$name-lv2-linux-$arch.tar.gz" "$name-plugins-windows-x64.zip" \
    "$name-plugins-linux-$arch.tar.gz" "$name-src.tar.gz" >SHA256SUMS)

  release_check "$work" "$name" "$arch" "$version" || return 1

  rm -rf "$dist"
  mv "$out" "$dist"
  echo "== written to $dist/"
  (cd "$dist" && ls -l --time-style=+ ./*.zip ./*.tar.gz SHA256SUMS | awk '{ printf "  %9d  %s\n", $5, $NF }')
  echo "  ($(stat -c %s "$win/vorlix.dll") bytes vorlix.dll inside the zip)"
  cat "$dist/SHA256SUMS"
}

# The plug-ins' README.txt for one platform: the shared text with that
# platform's install lines. `crlf` gives Windows line ends.
release_plugins_readme() {
  local version="$1" platform="$2" target="$3" ends="${4:-}"
  python3 - "$ROOT/tools/release/PLUGINS.txt.in" "$ROOT/tools/release/plugins-install-$platform.txt" \
    "$version" "$target" "$ends" <<'PY'
import sys
template, install, version, target, ends = sys.argv[1:]
text = open(template).read().replace("@VERSION@", version)
text = text.replace("@INSTALL@\n", open(install).read())
if ends == "crlf":
    text = text.replace("\n", "\r\n")
open(target, "w", newline="").write(text)
PY
}

# Copies a built binary into the stage and splits its debug information
# off into DIST/debug/ARCHIVE/.
release_stage_binary() {
  local objcopy="$1" built="$2" staged="$3" debug_dir="$4"
  [ -f "$built" ] || release_fail "the release build made no $built" || return 1
  mkdir -p "$(dirname "$staged")"
  cp "$built" "$staged"
  "$ROOT/tools/release/split-debug.sh" "$objcopy" "$staged" "$debug_dir/$(basename "$staged").debug"
}

# The x64 Windows plug-ins: the VST3 bundle and the CLAP file.
release_plugins_windows() {
  local work="$1" name="$2" version="$3" objcopy="$4"
  local archive="$name-plugins-windows-x64"
  echo "== $archive.zip"
  local stage="$work/stage/plugins-windows" build="$ROOT/build/release-win64"
  mkdir -p "$stage"
  release_stage_binary "$objcopy" "$build/vst3/vorlix.vst3/Contents/x86_64-win/vorlix.vst3" \
    "$stage/vorlix.vst3/Contents/x86_64-win/vorlix.vst3" "$work/dist/debug/$archive" || return 1
  release_stage_binary "$objcopy" "$build/clap/vorlix.clap" "$stage/vorlix.clap" "$work/dist/debug/$archive" || return 1
  cp "$ROOT/LICENSE" "$ROOT/THIRD-PARTY" "$stage/"
  release_plugins_readme "$version" windows "$stage/README.txt" crlf
  python3 "$ROOT/tools/release/pack.py" zip "$work/dist/$archive.zip" "$stage" --mtime "$SOURCE_DATE_EPOCH"
}

# The Linux plug-ins: the VST3 bundle, the CLAP file and the LV2 bundle.
release_plugins_linux() {
  local work="$1" name="$2" version="$3" arch="$4" objcopy="$5"
  local archive="$name-plugins-linux-$arch"
  echo "== $archive.tar.gz"
  local stage="$work/stage/plugins-linux" build="$ROOT/build/release-native"
  mkdir -p "$stage"
  release_stage_binary "$objcopy" "$build/vst3/vorlix.vst3/Contents/$arch-linux/vorlix.so" \
    "$stage/vorlix.vst3/Contents/$arch-linux/vorlix.so" "$work/dist/debug/$archive" || return 1
  release_stage_binary "$objcopy" "$build/clap/vorlix.clap" "$stage/vorlix.clap" "$work/dist/debug/$archive" || return 1
  # The LV2 bundle as the LV2 tarball has it (stripped, with its LICENSE).
  cp -R "$work/stage/lv2/vorlix.lv2" "$stage/"
  cp "$ROOT/LICENSE" "$ROOT/THIRD-PARTY" "$stage/"
  release_plugins_readme "$version" linux "$stage/README.txt"
  python3 "$ROOT/tools/release/pack.py" tar.gz "$work/dist/$archive.tar.gz" "$stage" --mtime "$SOURCE_DATE_EPOCH"
}

# A shipped binary has no debug sections left and names its debug file.
release_check_stripped() {
  local objdump="$1" file="$2" sections
  sections=$("$objdump" -h "$file") || return 1
  if grep -q ' \.debug_' <<<"$sections"; then
    release_fail "$file still carries debug sections"
    return 1
  fi
  grep -q ' \.gnu_debuglink' <<<"$sections" || release_fail "$file has no debuglink"
}

# What ships, taken back out of the archives: the sums hold, the zip holds
# exactly its three files, its DLL is stripped, passes validate under Wine,
# and exports and imports what the tested build/win32/vorlix.dll does; the
# bundle's shared objects are stripped, lilv finds its plug-ins and the
# object describes each of them.
release_check() {
  local work="$1" name="$2" arch="$3" version="$4"
  local out="$work/dist" check="$work/check"
  echo "== checking what ships"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || release_fail "SHA256SUMS does not check" || return 1

  mkdir -p "$check/win32" "$check/lv2" "$check/src"
  local listing
  listing=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' \
    "$out/$name-win32.zip")
  [ "$listing" = "LICENSE README.txt vorlix.dll" ] ||
    release_fail "the zip holds [$listing], not [LICENSE README.txt vorlix.dll]" || return 1
  python3 -m zipfile -e "$out/$name-win32.zip" "$check/win32"
  tar -xzf "$out/$name-lv2-linux-$arch.tar.gz" -C "$check/lv2"
  tar -xzf "$out/$name-src.tar.gz" -C "$check/src"

  release_check_stripped "$(release_cache_value "$ROOT/build/release-win32" CMAKE_OBJDUMP)" "$check/win32/vorlix.dll" || return 1
  local so
  for so in "$check"/lv2/*.lv2/*.so; do
    release_check_stripped "$(release_cache_value "$ROOT/build/release-native" CMAKE_OBJDUMP)" "$so" || return 1
  done

  grep -q "^project(vorlix VERSION $version " "$check/src/$name/CMakeLists.txt" ||
    release_fail "the source archive's CMakeLists.txt is not version $version" || return 1

  # The tested Win32 build: the tool that validates, and the DLL to compare with.
  need_win32_packages
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$JOBS" --target vorlix vorlix-host || return 1
  cmake -DOBJDUMP="$(release_cache_value "$ROOT/build/win32" CMAKE_OBJDUMP)" -DDLL="$check/win32/vorlix.dll" \
    -DSAME_AS="$ROOT/build/win32/vorlix.dll" -P "$ROOT/tests/platform/check_dll_tables.cmake" || return 1

  (
    # shellcheck source=tools/dev/wine-env.sh
    . "$ROOT/tools/dev/wine-env.sh"
    wine_env_start "$ROOT/build/win32/wine-prefix" || exit 1
    wine "$ROOT/build/win32/vorlix-host.exe" validate --lib "$check/win32/vorlix.dll" >"$check/validate.txt" 2>&1
  ) || { cat "$check/validate.txt" >&2; release_fail "the zip's DLL fails validate"; return 1; }
  echo "  validate (zip's DLL, under Wine): $(tail -n 1 "$check/validate.txt")"

  # lilv sees the plug-ins that the built bundles hold, and the stripped
  # objects still load and describe each of them.
  local plugins built count
  plugins=$(LV2_PATH="$check/lv2" lv2ls)
  built=$(LV2_PATH="$ROOT/build/release-native/lv2:$ROOT/build/release-native/lv2-cv" lv2ls)
  [ -n "$plugins" ] && [ "$plugins" = "$built" ] ||
    release_fail "lilv finds [$plugins] in the tarball's bundles, not [$built]" || return 1
  count=$(python3 - "$check"/lv2/*.lv2/*.so <<'PY'
import ctypes, sys
count = 0
for binary in sys.argv[1:]:
    lookup = ctypes.CDLL(binary).lv2_descriptor
    lookup.restype, lookup.argtypes = ctypes.c_void_p, [ctypes.c_uint32]
    index = 0
    while index < 64 and lookup(index):  # a bound, should the list never end
        index += 1
    count += index
print(count)
PY
  )
  [ "$count" -eq "$(wc -l <<<"$plugins")" ] ||
    release_fail "the tarball's shared objects describe $count plug-ins, lilv lists $(wc -l <<<"$plugins")" || return 1
  echo "  lv2ls (tarball's bundles): $(tr '\n' ' ' <<<"$plugins")"
  echo "  lv2_descriptor (tarball's shared objects): $count plug-ins"

  release_check_plugins "$work" "$name" "$arch" || return 1
}

# The plug-in archives hold exactly their files; every binary is stripped
# and exports its format's entries alone; the Windows ones import from
# KERNEL32 and msvcrt only and have no TLS directory, like the tested build.
release_check_plugins() {
  local work="$1" name="$2" arch="$3"
  local out="$work/dist" check="$work/check"
  local win_objdump native_objdump listing expected
  win_objdump=$(release_cache_value "$ROOT/build/release-win64" CMAKE_OBJDUMP)
  native_objdump=$(release_cache_value "$ROOT/build/release-native" CMAKE_OBJDUMP)
  mkdir -p "$check/plugins-windows" "$check/plugins-linux"

  listing=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' \
    "$out/$name-plugins-windows-x64.zip")
  expected="LICENSE README.txt THIRD-PARTY vorlix.clap vorlix.vst3/Contents/x86_64-win/vorlix.vst3"
  [ "$listing" = "$expected" ] || release_fail "the Windows plug-in zip holds [$listing], not [$expected]" || return 1
  python3 -m zipfile -e "$out/$name-plugins-windows-x64.zip" "$check/plugins-windows"
  local dll exports
  for dll in vorlix.vst3/Contents/x86_64-win/vorlix.vst3 vorlix.clap; do
    release_check_stripped "$win_objdump" "$check/plugins-windows/$dll" || return 1
    case "$dll" in *.clap) exports=clap_entry ;; *) exports="ExitDll;GetPluginFactory;InitDll" ;; esac
    cmake -DOBJDUMP="$win_objdump" -DDLL="$check/plugins-windows/$dll" "-DEXPORTS=$exports" \
      "-DALLOWED_IMPORTS=KERNEL32.dll;msvcrt.dll" "-DFORBIDDEN_IMPORTS=TlsAlloc;FlsAlloc" -DNO_TLS_DIRECTORY=ON \
      -P "$ROOT/tests/platform/check_dll_tables.cmake" || return 1
  done

  tar -xzf "$out/$name-plugins-linux-$arch.tar.gz" -C "$check/plugins-linux"
  listing=$(cd "$check/plugins-linux" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
  expected="LICENSE README.txt THIRD-PARTY vorlix.clap vorlix.lv2/LICENSE vorlix.lv2/manifest.ttl vorlix.lv2/vorlix.so vorlix.lv2/vorlix.ttl vorlix.vst3/Contents/$arch-linux/vorlix.so "
  [ "$listing" = "$expected" ] || release_fail "the Linux plug-in tarball holds [$listing], not [$expected]" || return 1
  local so
  for so in vorlix.vst3/Contents/$arch-linux/vorlix.so vorlix.clap; do
    release_check_stripped "$native_objdump" "$check/plugins-linux/$so" || return 1
    case "$so" in *.clap) expected="clap_entry" ;; *) expected="GetPluginFactory ModuleEntry ModuleExit" ;; esac
    exports=$(nm -D --defined-only "$check/plugins-linux/$so" | awk '{ print $3 }' | sort | tr '\n' ' ' | sed 's/ $//')
    [ "$exports" = "$expected" ] || release_fail "$so exports [$exports], not [$expected]" || return 1
  done
  cmp -s "$check/plugins-linux/vorlix.lv2/vorlix.so" "$check/lv2/vorlix.lv2/vorlix.so" ||
    release_fail "the plug-in tarball's LV2 bundle is not the LV2 tarball's" || return 1
  echo "  plug-in archives: listings, stripped binaries, exports and Windows imports as built"

  release_check_validators "$check/plugins-linux/vorlix.vst3" "$check/plugins-linux/vorlix.clap" \
    "$check/plugins-windows/vorlix.vst3" || return 1
}

# The formats' own validators on the shipped plug-ins, as the validator tests
# run them on the builds (tests/validator/run_validator.sh: the VST3
# validator in extensive mode, natively and under Wine, and clap-validator;
# where the validators are absent each says so and is left out).
#   release_check_validators LINUX_VST3 LINUX_CLAP WINDOWS_X64_VST3 [WINDOWS_X86_VST3]
release_check_validators() {
  release_validate vst3 "$1" || return 1
  release_validate clap "$2" || return 1
  release_validate_under_wine win64 VORLIX_WINE64 vst3-x64 "$3" || return 1
  [ -z "${4:-}" ] || release_validate_under_wine win32 VORLIX_WINE vst3-x86 "$4" || return 1
}

# One validator run, its whole output in build/release/check/: its summary
# line, or its report and a failure.
#   release_validate KIND PLUGIN [run_validator.sh options...]
release_validate() {
  local kind="$1" plugin="$2" report status=0
  shift 2
  report=$("$ROOT/tests/validator/run_validator.sh" --log "$ROOT/build/release/check/validator-$kind.log" "$@" \
    "$kind" "$plugin") || status=$?
  case "$status" in
    0) echo "  $kind on the archive's $(basename "$plugin"): $(grep -E '^(Result: |[0-9]+ tests run)' <<<"$report")" ;;
    77) echo "  $kind: $(grep '^SKIPPED' <<<"$report")" ;;
    *) echo "$report" >&2; release_fail "$kind fails on $plugin"; return 1 ;;
  esac
}

# release_validate under Wine, in the prefix of the Windows build ARCH (win32
# or win64), with the Wine loader that its release build found.
#   release_validate_under_wine ARCH LOADER_VARIABLE KIND PLUGIN
release_validate_under_wine() {
  local arch="$1" wine
  wine=$(release_cache_value "$ROOT/build/release-$arch" "$2")
  (
    # shellcheck source=tools/dev/wine-env.sh
    . "$ROOT/tools/dev/wine-env.sh"
    wine_env_start "$ROOT/build/$arch/wine-prefix" "$arch" || exit 1
    release_validate "$3" "$4" --wine "${wine:-wine}"
  )
}
