# Sourced by the tests that run ./dev's install commands: stand-ins for
# dpkg-query and cmake, so that no package or build step runs and only cmake
# --install reaches the real cmake, which installs what the native build made.
#   dev_without_builds FOLDER   writes the stand-ins into FOLDER and puts it
#                               first on PATH
dev_without_builds() {
  local bin=$1
  mkdir -p "$bin"
  printf '#!/bin/sh\n[ "$1" = --install ] && exec %s "$@"\nexit 0\n' "$(command -v cmake)" >"$bin/cmake"
  printf '#!/bin/sh\necho "install ok installed"\n' >"$bin/dpkg-query"
  chmod +x "$bin/cmake" "$bin/dpkg-query"
  PATH="$bin:$PATH"
}

# A fresh home folder for a user who has no plug-ins and no host settings:
# HOME and the XDG folders in FOLDER, no plug-in search path of its own.
fresh_home() {
  mkdir -p "$1"
  export HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_CACHE_HOME=$1/.cache XDG_DATA_HOME=$1/.local/share
  unset LV2_PATH CLAP_PATH VST3_PATH
}
