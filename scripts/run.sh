#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds the module and
# zmhost, and drives the built module through zmhost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZM_BUILD_ROOT:-$root/build}
mkdir -p "$out"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$out/release" -DCMAKE_BUILD_TYPE=Release
zmhost="$out/release/tools/zmhost/zmhost"
module="$out/release/module/zantoMap.so"
"$zmhost" servers "$module"
