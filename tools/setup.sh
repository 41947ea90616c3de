#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and builds the tree.
# Sourced by run.sh and test.sh; BUILD_TYPE and BUILD_DIR may be set by the caller.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkg-config git
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libmuparser-dev
          xvfb xauth ccache)

korvex_install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "Packages missing (${missing[*]}) and neither root nor sudo available." >&2
      return 1
    fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

korvex_build() {
  local src build type
  src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  build="${BUILD_DIR:-$src/build}"
  type="${BUILD_TYPE:-Release}"
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$src}"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" ${CMAKE_ARGS:-}
  cmake --build "$build" -j "$(nproc)"
}
