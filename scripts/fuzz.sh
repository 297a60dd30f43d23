#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seed corpus.
#   bash scripts/fuzz.sh            about 30 s per target (what CI runs)
#   bash scripts/fuzz.sh 3600       an hour per target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

shopt -s nullglob
sources=(fuzz/*_fuzzer.cpp)
[ ${#sources[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELMORA_TESTS=OFF -DZELMORA_FUZZ=ON -DZELMORA_SANITIZE=address -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
targets=()
for source in "${sources[@]}"; do targets+=("$(basename "$source" .cpp)"); done
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/corpus
pids=()
for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  mkdir -p "$work"
  seeds="fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds=""
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" $seeds >"build-fuzz/$target.log" 2>&1 &
  pids+=("$!:$target")
done
status=0
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then
    echo "fuzz ${entry#*:}: no crash in ${seconds}s"
  else
    echo "fuzz ${entry#*:}: FAILED"; tail -40 "build-fuzz/${entry#*:}.log"; status=1
  fi
done
exit $status
