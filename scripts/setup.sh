#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Bytemosaic need.
# Runs apt-get only when something is missing, so a second call costs a dpkg query.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxcb1-dev libxtst-dev libfontconfig-dev
  xvfb xdotool x11-utils imagemagick fonts-dejavu-core xclip
  clang libclang-rt-dev
  libspectrum-dev libpng-dev libarchive-dev libdeflate-dev
  zlib1g-dev liblzma-dev opense-basic
  desktop-file-utils lintian dpkg-dev file
  clang-format clang-tidy
  libdsk4-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

echo "setup: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
