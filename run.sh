#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Bytemosaic (Release, into build/) and starts it on FILE, or on the
# sample test card the project ships.
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset program

if [ $# -gt 0 ]; then
  file=$1
  # The viewer keeps working in the caller's folder; a relative name stays
  # relative to it.
  cd "$OLDPWD" 2>/dev/null || true
  exec "$here/build/bin/bytemosaic" "$file"
fi
exec "$here/build/bin/bytemosaic" "$here/data/testcard.scr"
