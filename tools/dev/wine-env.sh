# Wine for running the Windows test programs; sourced by ./dev.
#   wine_env_start PREFIX [ARCH]
#                           set the environment, start a persistent server
#                           and boot the prefix (created when missing);
#                           ARCH is the prefix's WINEARCH: win32 (the
#                           default, for the 32-bit builds) or win64 (the x64
#                           builds, through 64-bit Wine)
#   wine_env_stop           end the server; run by the EXIT trap as well
#
# Why each step:
# - A prefix inside the build folder: nothing from a user's ~/.wine, and a
#   clean start whenever the build folder is removed. A prefix keeps the
#   architecture it was made with, so each build has its own.
# - WINEDEBUG=-all keeps test output readable. A program whose DLL fails to
#   load then shows only exit code 53; rerun it with WINEDEBUG=err+module.
# - WINEDLLOVERRIDES="mscoree,mshtml=" skips the .NET and HTML engine
#   installers that booting a new prefix would otherwise start.
# - No DISPLAY: the tests are console programs and must not reach for X.
# - One persistent wineserver and one wineboot before the tests, both with
#   their standard streams away from CTest's pipes. Without them each test
#   program starts its own server (about 2.5 s each), and a server or a
#   service started from inside a test keeps that test's output pipe open,
#   so CTest waits on it until the time limit.

wine_env_start() {
  export WINEPREFIX="$1"
  export WINEARCH="${2:-win32}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$WINEPREFIX"  # wineserver -p needs the folder to exist
  trap wine_env_stop EXIT
  wineserver -p </dev/null >/dev/null 2>&1
  # Bounded, so a boot that hangs fails the run instead of stalling it.
  if ! timeout 600 wineboot -i </dev/null >"$WINEPREFIX.boot.log" 2>&1; then
    echo "wineboot failed; see $WINEPREFIX.boot.log" >&2
    return 1
  fi
}

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
}
