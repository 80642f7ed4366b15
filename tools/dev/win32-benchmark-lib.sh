# Google Benchmark for the 32-bit Windows target; sourced by ./dev.
#   win32_benchmark_lib DEPS   build it once into DEPS/benchmark (the prefix
#                              the bench-win32 preset looks in)
#
# Debian ships Google Benchmark built for the native architecture only, so
# the Win32 benchmark builds it from Debian's own source package with the
# mingw-w64 toolchain. The source is fetched through a private apt state in
# DEPS, which leaves the machine's apt sources untouched.

win32_benchmark_lib() {
  local deps="$1"
  local prefix="$deps/benchmark"
  [ -f "$prefix/lib/cmake/benchmark/benchmarkConfig.cmake" ] && return 0
  local apt="$deps/apt"
  mkdir -p "$apt/lists/partial" "$deps/source"
  . /etc/os-release
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian ${VERSION_CODENAME:-bookworm} main" \
    >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$apt/lists" -o APT::Sandbox::User=root)
  echo "== fetching Debian's source of Google Benchmark for the Win32 build"
  apt-get "${opts[@]}" update -qq </dev/null
  (cd "$deps/source" && apt-get "${opts[@]}" source --download-only -qq benchmark </dev/null)
  local orig
  orig=$(ls "$deps"/source/benchmark_*.orig.tar.gz | head -n 1)
  rm -rf "$deps/source/tree" && mkdir -p "$deps/source/tree"
  tar xzf "$orig" -C "$deps/source/tree" --strip-components=1
  cmake -S "$deps/source/tree" -B "$deps/build" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$deps/build" -j "$JOBS" >/dev/null
  cmake --install "$deps/build" >/dev/null
}
