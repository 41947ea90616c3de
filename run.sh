#!/usr/bin/env bash
# Builds and starts one of the station's programs: Sigmora2 (default), Pelmora or Hollin2.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

program="${1:-Sigmora2}"
case "$program" in
  Sigmora2|Pelmora|Hollin2) ;;
  *) echo "usage: $0 [Sigmora2|Pelmora|Hollin2]" >&2; exit 2 ;;
esac

korvex_install_packages
BUILD_TYPE="${BUILD_TYPE:-Release}" korvex_build_quietly

if [ ! -x "build/bin/$program" ]; then
  echo "$program is not built yet: this version of the station has no $program program." >&2
  exit 1
fi
exec "build/bin/$program"
