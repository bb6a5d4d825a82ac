#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing (idempotent).
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libopenexr-dev libimath-dev libpng-dev zlib1g-dev libdeflate-dev
      # Tests only: independent readers of the files the module writes (exrheader, iinfo).
      openexr openimageio-tools
      # The libFuzzer targets of fuzz/: the compiler and its sanitizer and fuzzer runtimes
      # (only recommended by the compiler's packages).
      clang libclang-rt-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
