#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Quendar.
# Installs nothing when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang llvm libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  help2man man-db desktop-file-utils dpkg-dev zsh
  pkg-config libgcab-dev libmspack-dev libxml2-dev gcab cabextract libxml2-utils
  lintian xvfb util-linux libxcb1-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
