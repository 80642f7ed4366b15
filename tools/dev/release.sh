# The release; sourced by ./dev, which sets ROOT and JOBS.
#   release_make DIST   build the artefacts of the checked-out commit in
#                       build/release/, check them, then replace DIST with
#                       them (nothing is written to DIST on a failure)
#
# What goes into DIST (VERSION from project() in the top CMakeLists.txt,
# ARCH the build machine's). Each archive unpacks into one folder named like
# it (NAME/ for NAME.zip or NAME.tar.gz), the sources into vorlix-VERSION/:
#   vorlix-VERSION-win32.zip              vorlix.dll, LICENSE, README.txt
#   vorlix-VERSION-plugins-windows-x64.zip
#   vorlix-VERSION-plugins-windows-x86.zip
#                                         vorlix.vst3/ (x86_64-win or x86-win),
#                                         vorlix.clap, LICENSE, THIRD-PARTY, README.txt
#   vorlix-VERSION-plugins-linux-ARCH.tar.gz
#                                         vorlix.vst3/ (ARCH-linux), vorlix.clap,
#                                         vorlix.lv2/, vorlix-cv.lv2/ (the CV
#                                         plug-in's bundle), LICENSE, THIRD-PARTY,
#                                         README.txt
#   vorlix-VERSION-host-linux-ARCH.tar.gz bin/vorlix-host, lib/vorlix/vorlix.so,
#                                         share/ (manual page, bash completion),
#                                         LICENSE, README.txt
#   vorlix-VERSION-src.tar.gz             git archive of the commit
#   SHA256SUMS                            of those seven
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

# The archives of release NAME for ARCH, in the order SHA256SUMS lists them.
release_archives() {
  local name="$1" arch="$2"
  echo "$name-win32.zip $name-plugins-windows-x64.zip $name-plugins-windows-x86.zip" \
    "$name-plugins-linux-$arch.tar.gz $name-host-linux-$arch.tar.gz $name-src.tar.gz"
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

  release_pack_builds "$work" "$name" "$version" "$arch" || return 1
  release_source_archive "$ROOT" "$commit" "$out/$name-src.tar.gz" "$name" || return 1
  release_sums "$out" "$name" "$arch"

  release_check "$work" "$name" "$arch" "$version" || return 1

  rm -rf "$dist"
  mv "$out" "$dist"
  echo "== written to $dist/"
  (cd "$dist" && ls -l --time-style=+ ./*.zip ./*.tar.gz SHA256SUMS | awk '{ printf "  %9d  %s\n", $5, $NF }')
  echo "  ($(stat -c %s "$work/stage/$name-win32/vorlix.dll") bytes vorlix.dll inside the win32 zip)"
  cat "$dist/SHA256SUMS"
}

# Every archive but the sources, from the release builds in ROOT/build/,
# into WORK/dist/.
release_pack_builds() {
  local work="$1" name="$2" version="$3" arch="$4"
  release_module_win32 "$work" "$name" "$version" || return 1
  release_plugins_windows "$work" "$name" "$version" x64 release-win64 x86_64-win || return 1
  release_plugins_windows "$work" "$name" "$version" x86 release-win32 x86-win || return 1
  release_plugins_linux "$work" "$name" "$version" "$arch" || return 1
  release_host_linux "$work" "$name" "$version" "$arch"
}

# The sources of COMMIT in the git checkout CHECKOUT, under NAME/.
release_source_archive() {
  local checkout="$1" commit="$2" archive="$3" name="$4"
  echo "== $(basename "$archive")"
  # git archive stamps every entry with the commit's time; its modes follow
  # tar.umask and its line ends the eol settings, so both are pinned here.
  git -C "$checkout" -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf \
    archive --format=tar --prefix="$name/" "$commit" | gzip -9 -n >"$archive"
}

# SHA256SUMS of the archives in OUT.
release_sums() {
  local out="$1" name="$2" arch="$3"
  # shellcheck disable=SC2046  # the names hold no blanks
  (cd "$out" && sha256sum $(release_archives "$name" "$arch") >SHA256SUMS)
}

# Packs the stage folder WORK/stage/ARCHIVE into WORK/dist/ARCHIVE.KIND
# (kind zip or tar.gz), which unpacks into the folder ARCHIVE/.
release_pack() {
  local work="$1" archive="$2" kind="$3"
  python3 "$ROOT/tools/release/pack.py" "$kind" "$work/dist/$archive.$kind" "$work/stage/$archive" \
    --mtime "$SOURCE_DATE_EPOCH"
}

# The module library for the modular host: the 32-bit DLL.
release_module_win32() {
  local work="$1" name="$2" version="$3"
  local archive="$name-win32"
  echo "== $archive.zip"
  local stage="$work/stage/$archive" build="$ROOT/build/release-win32"
  mkdir -p "$stage"
  release_stage_binary "$(release_cache_value "$build" CMAKE_OBJCOPY)" "$build/plugin/vorlix.dll" \
    "$stage/vorlix.dll" "$work/dist/debug/$archive" || return 1
  cp "$ROOT/LICENSE" "$stage/"
  # Windows line ends for the one file a Windows user opens.
  sed "s/@VERSION@/$version/g; s/\$/\r/" "$ROOT/tools/release/README.txt.in" >"$stage/README.txt"
  release_pack "$work" "$archive" zip
}

# The plug-ins' README.txt for one platform: the shared text under the
# title TITLE, with that platform's install lines
# (tools/release/plugins-install-PLATFORM.txt). `crlf` gives Windows line ends.
release_plugins_readme() {
  local version="$1" platform="$2" title="$3" target="$4" ends="${5:-}"
  python3 - "$ROOT/tools/release/PLUGINS.txt.in" "$ROOT/tools/release/plugins-install-$platform.txt" \
    "$version" "$title" "$target" "$ends" <<'PY'
import sys
template, install, version, title, target, ends = sys.argv[1:]
text = open(template).read().replace("@INSTALL@\n", open(install).read())
text = text.replace("@TITLE@", title + "\n" + "=" * len(title)).replace("@VERSION@", version)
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

# The Windows plug-ins of one architecture (BITS x64 or x86, from the
# preset PRESET, the VST3 binary in Contents/CONTENTS/): the VST3 bundle and
# the CLAP file.
release_plugins_windows() {
  local work="$1" name="$2" version="$3" bits="$4" preset="$5" contents="$6"
  local archive="$name-plugins-windows-$bits"
  echo "== $archive.zip"
  local stage="$work/stage/$archive" build="$ROOT/build/$preset" objcopy
  objcopy=$(release_cache_value "$build" CMAKE_OBJCOPY)
  mkdir -p "$stage"
  release_stage_binary "$objcopy" "$build/vst3/vorlix.vst3/Contents/$contents/vorlix.vst3" \
    "$stage/vorlix.vst3/Contents/$contents/vorlix.vst3" "$work/dist/debug/$archive" || return 1
  release_stage_binary "$objcopy" "$build/clap/vorlix.clap" "$stage/vorlix.clap" "$work/dist/debug/$archive" || return 1
  cp "$ROOT/LICENSE" "$ROOT/THIRD-PARTY" "$stage/"
  release_plugins_readme "$version" "windows-$bits" \
    "Vorlix $version - qz:Vorlix as VST3 and CLAP plug-ins for Windows ($bits)" "$stage/README.txt" crlf
  release_pack "$work" "$archive" zip
}

# The Linux plug-ins: the VST3 bundle, the CLAP file and the two LV2
# bundles, vorlix.lv2 (mono and stereo) and vorlix-cv.lv2 (the CV plug-in,
# for the hosts that take CV ports), each with its LICENSE, for a bundle
# copied on its own.
release_plugins_linux() {
  local work="$1" name="$2" version="$3" arch="$4"
  local archive="$name-plugins-linux-$arch"
  echo "== $archive.tar.gz"
  local stage="$work/stage/$archive" build="$ROOT/build/release-native" objcopy
  objcopy=$(release_cache_value "$build" CMAKE_OBJCOPY)
  mkdir -p "$stage"
  release_stage_binary "$objcopy" "$build/vst3/vorlix.vst3/Contents/$arch-linux/vorlix.so" \
    "$stage/vorlix.vst3/Contents/$arch-linux/vorlix.so" "$work/dist/debug/$archive" || return 1
  release_stage_binary "$objcopy" "$build/clap/vorlix.clap" "$stage/vorlix.clap" "$work/dist/debug/$archive" || return 1
  local bundle so
  for bundle in "$build/lv2/vorlix.lv2" "$build/lv2-cv/vorlix-cv.lv2"; do
    [ -f "$bundle/manifest.ttl" ] ||
      release_fail "the release-native build made no LV2 bundle $(basename "$bundle") ($bundle/manifest.ttl is missing)" ||
      return 1
    cp -R "$bundle" "$stage/"
    bundle=$(basename "$bundle")
    for so in "$stage/$bundle"/*.so; do
      "$ROOT/tools/release/split-debug.sh" "$objcopy" "$so" "$work/dist/debug/$archive/$bundle/$(basename "$so").debug"
    done
    cp "$ROOT/LICENSE" "$stage/$bundle/"
  done
  cp "$ROOT/LICENSE" "$ROOT/THIRD-PARTY" "$stage/"
  release_plugins_readme "$version" linux \
    "Vorlix $version - qz:Vorlix as VST3, CLAP and LV2 plug-ins for Linux ($arch)" "$stage/README.txt"
  release_pack "$work" "$archive" tar.gz
}

# vorlix-host for Linux with the module library it loads by default, its
# manual page and bash completion: the components tool and library as
# cmake --install lays them out under a prefix, so that the unpacked folder
# runs as it is and copies into one (~/.local, /usr/local) whole.
release_host_linux() {
  local work="$1" name="$2" version="$3" arch="$4"
  local archive="$name-host-linux-$arch"
  echo "== $archive.tar.gz"
  local stage="$work/stage/$archive" build="$ROOT/build/release-native" objcopy component
  objcopy=$(release_cache_value "$build" CMAKE_OBJCOPY)
  for component in tool library; do
    cmake --install "$build" --component "$component" --prefix "$stage" >/dev/null || return 1
  done
  local binary
  for binary in bin/vorlix-host lib/vorlix/vorlix.so; do
    [ -f "$stage/$binary" ] || release_fail "installing the release-native build gave no $binary" || return 1
    "$ROOT/tools/release/split-debug.sh" "$objcopy" "$stage/$binary" "$work/dist/debug/$archive/$binary.debug"
  done
  [ -f "$stage/share/man/man1/vorlix-host.1" ] ||
    release_fail "the release-native build made no manual page (help2man, in ./dev's packages)" || return 1
  cp "$ROOT/LICENSE" "$stage/"
  sed "s/@VERSION@/$version/g; s/@ARCH@/$arch/g" "$ROOT/tools/release/HOST.txt.in" >"$stage/README.txt"
  release_pack "$work" "$archive" tar.gz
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

# An archive holds exactly the files EXPECTED (blank-separated, paths inside
# its folder), each in the one folder named like the archive (or FOLDER).
release_check_listing() {
  local archive="$1" expected folder="${3:-}" listing
  expected=$(tr -s ' \n' '  ' <<<"$2" | sed 's/^ //; s/ $//')
  listing=$(python3 "$ROOT/tools/release/archive_listing.py" "$archive" ${folder:+--folder "$folder"}) || return 1
  [ -z "$expected" ] && return 0
  listing=$(tr '\n' ' ' <<<"$listing" | sed 's/ $//')
  [ "$listing" = "$expected" ] ||
    release_fail "$(basename "$archive") holds [$listing], not [$expected]"
}

# The exported names of an ELF shared object or program, sorted, on one line.
release_elf_exports() {
  nm -D --defined-only "$1" | awk '{ print $3 }' | sort | tr '\n' ' ' | sed 's/ $//'
}

# What ships, taken back out of the archives as a user unpacks them, into
# WORK/check/unpacked/: the archives as a whole, then each archive's
# contents where they were unpacked.
release_check() {
  local work="$1" name="$2" arch="$3" version="$4"
  local check="$work/check"
  local unpacked="$check/unpacked"
  echo "== checking what ships"
  release_check_archives "$work" "$name" "$arch" "$version" || return 1
  release_check_module_win32 "$unpacked/$name-win32" "$check" || return 1
  release_check_plugins "$unpacked" "$name" "$arch" || return 1
  release_check_host_linux "$unpacked/$name-host-linux-$arch" || return 1
}

# The sums hold; every archive holds exactly its files, in one folder named
# like it, and unpacking them all side by side into WORK/check/unpacked/
# gives those folders and nothing else; the sources are this version's.
release_check_archives() {
  local work="$1" name="$2" arch="$3" version="$4"
  local out="$work/dist" unpacked="$work/check/unpacked"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || release_fail "SHA256SUMS does not check" || return 1

  local windows="LICENSE README.txt THIRD-PARTY vorlix.clap vorlix.vst3/Contents"
  release_check_listing "$out/$name-win32.zip" "LICENSE README.txt vorlix.dll" || return 1
  release_check_listing "$out/$name-plugins-windows-x64.zip" "$windows/x86_64-win/vorlix.vst3" || return 1
  release_check_listing "$out/$name-plugins-windows-x86.zip" "$windows/x86-win/vorlix.vst3" || return 1
  release_check_listing "$out/$name-plugins-linux-$arch.tar.gz" "LICENSE README.txt THIRD-PARTY
    vorlix-cv.lv2/LICENSE vorlix-cv.lv2/manifest.ttl vorlix-cv.lv2/vorlix-cv.so vorlix-cv.lv2/vorlix-cv.ttl
    vorlix.clap vorlix.lv2/LICENSE vorlix.lv2/manifest.ttl vorlix.lv2/vorlix.so vorlix.lv2/vorlix.ttl
    vorlix.vst3/Contents/$arch-linux/vorlix.so" || return 1
  release_check_listing "$out/$name-host-linux-$arch.tar.gz" "LICENSE README.txt bin/vorlix-host
    lib/vorlix/vorlix.so share/bash-completion/completions/vorlix-host share/man/man1/vorlix-host.1" || return 1
  release_check_listing "$out/$name-src.tar.gz" "" "$name" || return 1

  mkdir -p "$unpacked"
  local archive folders
  for archive in $(release_archives "$name" "$arch"); do
    case "$archive" in
      *.zip) python3 -m zipfile -e "$out/$archive" "$unpacked" ;;
      *) tar -xzf "$out/$archive" -C "$unpacked" ;;
    esac
  done
  folders=$(ls -A "$unpacked" | tr '\n' ' ' | sed 's/ $//')
  local expected_folders
  expected_folders=$(release_archives "$name" "$arch" | tr ' ' '\n' | sed 's/\.zip$//; s/\.tar\.gz$//; s/-src$//' |
    sort | tr '\n' ' ' | sed 's/ $//')
  [ "$folders" = "$expected_folders" ] ||
    release_fail "the archives unpack into [$folders], not [$expected_folders]" || return 1
  echo "  archives: each unpacks into its own folder ($folders)"

  grep -q "^project(vorlix VERSION $version " "$unpacked/$name/CMakeLists.txt" ||
    release_fail "the source archive's CMakeLists.txt is not version $version"
}

# The win32 zip's DLL is stripped, passes validate under Wine, and exports
# and imports (function by function) what the tested build/win32/vorlix.dll
# does.
release_check_module_win32() {
  local folder="$1" check="$2"
  release_check_stripped "$(release_cache_value "$ROOT/build/release-win32" CMAKE_OBJDUMP)" "$folder/vorlix.dll" || return 1
  # The tested Win32 build: the tool that validates, and the DLL to compare with.
  need_win32_packages
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$JOBS" --target vorlix vorlix-host || return 1
  cmake -DOBJDUMP="$(release_cache_value "$ROOT/build/win32" CMAKE_OBJDUMP)" -DDLL="$folder/vorlix.dll" \
    -DSAME_AS="$ROOT/build/win32/vorlix.dll" -P "$ROOT/tests/platform/check_dll_tables.cmake" || return 1
  (
    # shellcheck source=tools/dev/wine-env.sh
    . "$ROOT/tools/dev/wine-env.sh"
    wine_env_start "$ROOT/build/win32/wine-prefix" || exit 1
    wine "$ROOT/build/win32/vorlix-host.exe" validate --lib "$folder/vorlix.dll" >"$check/validate.txt" 2>&1
  ) || { cat "$check/validate.txt" >&2; release_fail "the zip's DLL fails validate"; return 1; }
  echo "  validate (win32 zip's DLL, under Wine): $(tail -n 1 "$check/validate.txt")"
}

# The plug-ins as a user unpacks them, one folder per archive under
# UNPACKED; each format's checks take its bundles and files from the paths
# named at the top. Every binary is stripped and exports its format's
# entries alone; the Windows ones import from KERNEL32 and msvcrt only and
# have no TLS directory, like the tested builds, and their README.txt names
# each format's folder for every user and for one; the Linux README.txt
# names each bundle and file beside it; each LV2 bundle is checked alone
# (release_check_lv2_bundle); the formats' own validators pass on the VST3
# bundles and the CLAP file.
release_check_plugins() {
  local unpacked="$1" name="$2" arch="$3"
  local linux="$unpacked/$name-plugins-linux-$arch"
  local lv2_bundle="$linux/vorlix.lv2"
  local lv2_cv_bundle="$linux/vorlix-cv.lv2"
  local clap_linux="$linux/vorlix.clap"
  local vst3_linux="$linux/vorlix.vst3"
  local windows_x64="$unpacked/$name-plugins-windows-x64"
  local windows_x86="$unpacked/$name-plugins-windows-x86"

  local folder contents objdump dll exports format
  for folder in "$windows_x64" "$windows_x86"; do
    case "$folder" in
      *-x64) contents=x86_64-win objdump=$(release_cache_value "$ROOT/build/release-win64" CMAKE_OBJDUMP) ;;
      *) contents=x86-win objdump=$(release_cache_value "$ROOT/build/release-win32" CMAKE_OBJDUMP) ;;
    esac
    # Its README.txt names the folder of each format for every user and for one.
    for format in VST3 CLAP; do
      grep -qF "Common Files\\$format\\" "$folder/README.txt" &&
        grep -qF "%LOCALAPPDATA%\\Programs\\Common\\$format\\" "$folder/README.txt" ||
        release_fail "$(basename "$folder")/README.txt does not name both folders for $format" || return 1
    done
    for dll in "$folder/vorlix.vst3/Contents/$contents/vorlix.vst3" "$folder/vorlix.clap"; do
      release_check_stripped "$objdump" "$dll" || return 1
      case "$dll" in *.clap) exports=clap_entry ;; *) exports="ExitDll;GetPluginFactory;InitDll" ;; esac
      cmake -DOBJDUMP="$objdump" -DDLL="$dll" "-DEXPORTS=$exports" \
        "-DALLOWED_IMPORTS=KERNEL32.dll;msvcrt.dll" "-DFORBIDDEN_IMPORTS=TlsAlloc;FlsAlloc" -DNO_TLS_DIRECTORY=ON \
        -P "$ROOT/tests/platform/check_dll_tables.cmake" || return 1
    done
  done

  local native_objdump so expected
  native_objdump=$(release_cache_value "$ROOT/build/release-native" CMAKE_OBJDUMP)
  for so in "$vst3_linux/Contents/$arch-linux/vorlix.so" "$clap_linux" "$lv2_bundle"/*.so "$lv2_cv_bundle"/*.so; do
    release_check_stripped "$native_objdump" "$so" || return 1
    case "$so" in
      *.clap) expected="clap_entry" ;;
      *.lv2/*) expected="lv2_descriptor" ;;
      *) expected="GetPluginFactory ModuleEntry ModuleExit" ;;
    esac
    exports=$(release_elf_exports "$so")
    [ "$exports" = "$expected" ] || release_fail "$so exports [$exports], not [$expected]" || return 1
  done
  echo "  plug-in archives: stripped binaries, exports and Windows imports as built"

  # The install lines name everything a user copies from the folder.
  local item
  for item in "$vst3_linux" "$clap_linux" "$lv2_bundle" "$lv2_cv_bundle"; do
    grep -qF "$(basename "$item")" "$linux/README.txt" ||
      release_fail "the Linux plug-ins' README.txt does not name $(basename "$item")" || return 1
  done
  local lv2_paths
  lv2_paths="$(dirname "$unpacked")/lv2-path"
  release_check_lv2_bundle "$lv2_bundle" "$ROOT/build/release-native/lv2" "$linux/README.txt" \
    "$lv2_paths/vorlix.lv2" || return 1
  release_check_lv2_bundle "$lv2_cv_bundle" "$ROOT/build/release-native/lv2-cv" "$linux/README.txt" \
    "$lv2_paths/vorlix-cv.lv2" || return 1

  release_check_validators "$vst3_linux" "$clap_linux" "$windows_x64/vorlix.vst3" "$windows_x86/vorlix.vst3" ||
    return 1
}

# One LV2 bundle of the tarball, alone on lilv's path LV2_PATH_FOLDER (made
# here: its archive folder holds other files and the other bundle): lilv
# finds in it the plug-ins it finds in the build's folder BUILT, README
# names each, and its stripped object describes each of them.
#   release_check_lv2_bundle BUNDLE BUILT README LV2_PATH_FOLDER
release_check_lv2_bundle() {
  local bundle="$1" built_folder="$2" readme="$3" lv2_path="$4"
  local plugins built count plugin_name
  mkdir -p "$lv2_path"
  ln -sfn "$bundle" "$lv2_path/$(basename "$bundle")"
  plugins=$(LV2_PATH="$lv2_path" lv2ls)
  built=$(LV2_PATH="$built_folder" lv2ls)
  [ -n "$plugins" ] && [ "$plugins" = "$built" ] ||
    release_fail "lilv finds [$plugins] in the tarball's $(basename "$bundle"), not [$built]" || return 1
  count=$(python3 - "$bundle"/*.so <<'PY'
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
    release_fail "the tarball's $(basename "$bundle") describes $count plug-ins, lilv lists $(wc -l <<<"$plugins")" ||
    return 1
  while read -r plugin_name; do
    grep -qF "\"$plugin_name\"" "$readme" ||
      release_fail "the Linux plug-ins' README.txt does not name the LV2 plug-in \"$plugin_name\"" || return 1
  done < <(LV2_PATH="$lv2_path" lv2ls -n)
  echo "  lv2ls (tarball's $(basename "$bundle")): $(tr '\n' ' ' <<<"$plugins")"
  echo "  lv2_descriptor (tarball's $(basename "$bundle")): $count plug-in$([ "$count" -eq 1 ] || echo s)"
}

# vorlix-host as unpacked: stripped like its library, it runs where it lies,
# loads the library beside it by default (not the build's) and validates it,
# and the library exports what the build's does.
release_check_host_linux() {
  local folder="$1" objdump file said
  objdump=$(release_cache_value "$ROOT/build/release-native" CMAKE_OBJDUMP)
  for file in bin/vorlix-host lib/vorlix/vorlix.so; do
    release_check_stripped "$objdump" "$folder/$file" || return 1
  done
  [ "$(release_elf_exports "$folder/lib/vorlix/vorlix.so")" = \
    "$(release_elf_exports "$ROOT/build/release-native/plugin/vorlix.so")" ] ||
    release_fail "the host tarball's vorlix.so exports other names than the build's" || return 1
  said=$("$folder/bin/vorlix-host" info) || release_fail "the host tarball's vorlix-host info fails" || return 1
  grep -qx "library    $(realpath "$folder/lib/vorlix/vorlix.so")" <<<"$said" ||
    release_fail "the host tarball's vorlix-host loads another library by default:
$said" || return 1
  said=$("$folder/bin/vorlix-host" validate 2>&1) ||
    { echo "$said" >&2; release_fail "the host tarball's library fails validate"; return 1; }
  echo "  vorlix-host (host tarball): loads its own lib/vorlix/vorlix.so; validate: $(tail -n 1 <<<"$said")"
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
