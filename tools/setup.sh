#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and builds the tree.
# Sourced by run.sh and test.sh; BUILD_TYPE and BUILD_DIR may be set by the caller.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkg-config git
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libmuparser-dev
          libqcustomplot-dev
          xvfb xauth libxcb1-dev ccache)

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

# Configures and builds the tree; korvex_build shows all it says, korvex_build_quietly
# only the build's progress on one line, and everything when the build fails.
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
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" ${CMAKE_ARGS:-} || return
  cmake --build "$build" -j "$(nproc)"
}

korvex_build_quietly() {
  local log status
  log="$(mktemp)"
  set +e
  NINJA_STATUS="[%f/%t] " korvex_build 2>&1 | korvex_progress "$log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "The build failed (exit code $status)." >&2
  fi
  rm -f "$log"
  return "$status"
}

# Keeps the build's output in the log and shows ninja's counter on one line of a terminal.
korvex_progress() {
  local log="$1" line shown=0
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$log"
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] && [ -t 2 ]; then
      printf '\rBuilding: %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
      shown=1
    fi
  done
  if [ "$shown" -eq 1 ]; then printf '\n' >&2; fi
  return 0
}
