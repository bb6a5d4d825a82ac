#!/usr/bin/env bash
# Runs the whole test suite on a fresh machine: installs what is missing, then builds
# and tests an optimised build, an AddressSanitizer+UndefinedBehaviorSanitizer build,
# and a ThreadSanitizer build of the code that render threads run; then builds the
# libFuzzer targets with clang and runs each for a short fixed time (scripts/fuzz.sh;
# ZM_FUZZ_SECONDS, default 20). Warnings are errors in every build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZM_BUILD_ROOT:-$root/build}
mkdir -p "$out"
"$root/scripts/deps.sh"
jobs=${ZM_JOBS:-$(nproc)}  # ZM_JOBS: parallel jobs on a shared machine

run() {  # run NAME [ctest options]
  local name=$1; shift
  echo "== tests: $name"
  (cd "$out/$name" && ctest --output-on-failure -j"$jobs" "$@")
}

"$root/scripts/build.sh" "$out/release" -DCMAKE_BUILD_TYPE=Release
run release

"$root/scripts/build.sh" "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DZM_SANITIZE=address -DZM_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run asan

"$root/scripts/build.sh" "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZM_SANITIZE=thread -DZM_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run tsan -L 'core|conversion|framework|mapping|servers|nodes'

"$root/scripts/fuzz.sh" "${ZM_FUZZ_SECONDS:-20}"
