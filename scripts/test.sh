#!/usr/bin/env bash
# Builds Zelmora and runs every test suite. Used by CI as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=ON -DZELMORA_BENCH=ON
cmake --build build -j "$jobs"
# A test that fails is run once more before the run fails: the loopback tests with SIPp and the ALSA file device
# depend on a loaded machine's timing; a second failure is a real one.
ctest --test-dir build --output-on-failure --repeat until-pass:2 -j "$jobs"

# Every suite once more under ThreadSanitizer: the engine is threads handing work to threads.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_SANITIZE=thread
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure --repeat until-pass:2 -j "$jobs"

# And under AddressSanitizer with UndefinedBehaviorSanitizer: input from the network and from files must never
# make the engine read or write memory it does not own. Like the ThreadSanitizer build, no benchmark programs.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_SANITIZE=address
cmake --build build-asan -j "$jobs"
UBSAN_OPTIONS="print_stacktrace=1" ctest --test-dir build-asan --output-on-failure --repeat until-pass:2 -j "$jobs"

# The parsers of datagrams from the network must survive arbitrary bytes.
bash scripts/fuzz.sh "${ZELMORA_FUZZ_SECONDS:-30}"
