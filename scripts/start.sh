#!/usr/bin/env bash
# Installs what Zelmora needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=OFF
cmake --build build -j "$(nproc)" --target zelmora zelmora-make-config

# The configuration database lives beside the program, or in $ZELMORA_HOME.
home="${ZELMORA_HOME:-build/src/app}"
if [ ! -e "$home/Config.a" ]; then
  mkdir -p "$home"
  build/src/app/zelmora-make-config "$home"
fi

exec build/src/app/zelmora "$@"
