#!/usr/bin/env bash
# Builds the whole tree (Release, the same tree ./run.sh builds) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

korvex_install_packages
BUILD_TYPE="${BUILD_TYPE:-Release}" korvex_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
