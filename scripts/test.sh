#!/usr/bin/env bash
# Builds Zelmora and runs every test suite. Used by CI as it stands.
#
# The three trees are built one after the other with every core; a tree's tests run while the next tree builds.
# Most tests wait on timers and sockets rather than compute, so the compiler runs at a lower priority and takes
# only the time the tests leave while they run: the tests' timing stays as on an idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
# More tests than cores at a time, for the same reason.
test_jobs=$((jobs * 3))
# The tests' files (SQLite databases written with fsync, wave files) go to memory: on a disk the fsyncs alone
# make some tests ten times slower.
test_tmp=$(mktemp -d -p /dev/shm zelmora-tests-XXXXXX 2>/dev/null || mktemp -d)
test_pid=""
test_dir=""
failed=0
cleanup() {
  if [ -n "$test_pid" ]; then kill "$test_pid" 2>/dev/null || true; fi
  rm -rf "$test_tmp"
}
trap cleanup EXIT

# Every tree is a unity build (see CMakeLists.txt), which spares most of the compile time. Line tables are all the
# debug information a sanitizer's report or a crashed test's backtrace needs; full debug information doubles the time.
build() {
  local dir=$1
  shift
  local flags="-O2 -g1 -DNDEBUG"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" "$@"
  local priority=0
  [ -n "$test_pid" ] && priority=10
  nice -n "$priority" cmake --build "$dir" -j "$jobs"
}

# Starts a tree's tests in the background (environment settings may follow the folder); finish_tests waits for
# them and prints their output. A test that fails is run once more before the run fails: the loopback tests with
# SIPp and the ALSA file device depend on a loaded machine's timing; a second failure is a real one.
start_tests() {
  local dir=$1
  shift
  env "$@" TMPDIR="$test_tmp" ctest --test-dir "$dir" --output-on-failure --repeat until-pass:2 -j "$test_jobs" \
    >"$dir/ctest.log" 2>&1 &
  test_pid=$!
  test_dir=$dir
}

finish_tests() {
  [ -n "$test_pid" ] || return 0
  if wait "$test_pid"; then
    grep -E "tests passed|Total Test time" "$test_dir/ctest.log" || true
  else
    cat "$test_dir/ctest.log"
    echo "tests FAILED in $test_dir"
    failed=1
  fi
  test_pid=""
}

build build -DZELMORA_TESTS=ON -DZELMORA_BENCH=ON
start_tests build

# Every suite once more under ThreadSanitizer: the engine is threads handing work to threads.
build build-tsan -DZELMORA_SANITIZE=thread
finish_tests
start_tests build-tsan TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

# And under AddressSanitizer with UndefinedBehaviorSanitizer: input from the network and from files must never
# make the engine read or write memory it does not own. Like the ThreadSanitizer build, no benchmark programs.
# This tree is built by clang: g++ takes three times as long over the same checks, and the tests run faster too.
CC=clang CXX=clang++ build build-asan -DZELMORA_SANITIZE=address
finish_tests
start_tests build-asan UBSAN_OPTIONS="print_stacktrace=1"

# The parsers of datagrams from the network must survive arbitrary bytes.
nice -n 10 bash scripts/fuzz.sh "${ZELMORA_FUZZ_SECONDS:-30}" || failed=1
finish_tests
exit $failed
