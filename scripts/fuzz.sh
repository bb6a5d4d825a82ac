#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs each one's regression inputs, then runs it for SECONDS
# (default 20; 0: no run) on a copy of its seed corpus; fails on any crash, leak, timeout
# or out-of-memory. Skipped, with a note, where clang is missing. fuzz/README.md has more.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZM_BUILD_ROOT:-$root/build}
seconds=${1:-20}
# A fixed seed: the same inputs in the same order on every run, so a smoke run repeats
# what was run here, and a finding can be reproduced (ZM_FUZZ_SEED picks another).
seed=${ZM_FUZZ_SEED:-1}
jobs=${ZM_JOBS:-$(nproc)}
if ! command -v clang++ > /dev/null || ! command -v clang > /dev/null; then
  echo "== fuzz: clang not found: the fuzz targets are skipped"
  exit 0
fi
dir="$out/fuzz"
mkdir -p "$dir"
cmake -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZM_SANITIZE=fuzzer -DZM_FUZZ=ON -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=OFF > "$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" --target fuzz_all -j"$jobs"

# Memory: one allocation above 512 MB or a process above 2 GB is a finding; so is an
# input that takes more than 10 s.
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512)
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in tiled_source conversion_sources block_loaders settings_files file_names; do
  echo "== fuzz: $target, $seconds s"
  bin="$dir/fuzz/fuzz_$target"
  regressions="$root/fuzz/regressions/$target"
  if [ -d "$regressions" ]; then
    "$bin" "${limits[@]}" "$regressions"/* > "$work/$target.regressions.log" 2>&1 ||
      { tail -n 60 "$work/$target.regressions.log"; echo "fuzz: $target failed on a regression input"; exit 1; }
  fi
  [ "$seconds" -gt 0 ] || continue
  mkdir -p "$work/$target"
  cp "$root/fuzz/corpus/$target"/* "$work/$target/"
  (cd "$work" && "$bin" "${limits[@]}" -max_len=65536 -dict="$root/fuzz/$target.dict" -max_total_time="$seconds" \
    -seed="$seed" -print_final_stats=1 "$work/$target" > "$work/$target.log" 2>&1) ||
    { tail -n 80 "$work/$target.log"; echo "fuzz: $target found a fault (the input is in the log above)"; exit 1; }
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/$target.log" | tr '\n' ' '
  echo
done
