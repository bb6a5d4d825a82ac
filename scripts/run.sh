#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds the module and
# zmhost, and drives the built module through zmhost: lists its servers, converts the
# sample picture into a tiled, mip-mapped OpenEXR file and renders it through the
# module's texture layer into a PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${ZM_BUILD_ROOT:-$root/build}
mkdir -p "$out"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$out/release" -DCMAKE_BUILD_TYPE=Release
zmhost="$out/release/tools/zmhost/zmhost"
module="$out/release/module/zantoMap.so"
"$zmhost" servers "$module"
tiled="$out/testcard.exr"
picture="$out/testcard-render.png"
"$zmhost" convert "$root/samples/testcard.png" "$tiled" --yes --module "$module"
"$zmhost" render "$tiled" "$picture" --server texture --projection planar --size 640x480 --frames 4 \
  --module "$module"
echo "The rendered picture is $picture"
