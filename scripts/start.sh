#!/usr/bin/env bash
# Installs what Zelmora needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=OFF
cmake --build build -j "$(nproc)" --target zelmora
exec build/src/app/zelmora "$@"
