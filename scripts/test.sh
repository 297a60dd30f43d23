#!/usr/bin/env bash
# Builds Zelmora and runs every test suite. Used by CI as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The parsers of datagrams from the network must survive arbitrary bytes.
bash scripts/fuzz.sh "${ZELMORA_FUZZ_SECONDS:-30}"
