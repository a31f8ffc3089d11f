#!/usr/bin/env bash
# Remakes the cabinets here that the suite cannot make itself, with the tools
# that make them: Wine's cabarc (MSZIP, its default, and stored) and the LZX
# writer beside this script. Each is checked with cabextract. The package
# test reads the committed files, so this runs only where Wine is installed.
# Usage: make.sh (in this folder)
set -euo pipefail
cd "$(dirname "$0")"
prefix=$(mktemp -d /tmp/quendar-wine.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all
wine cabarc N cabarc-mszip.cab _setup.xml >/dev/null
wine cabarc -m none N cabarc-none.cab _setup.xml >/dev/null
python3 lzx_stored.py _setup.xml lzx.cab
for cab in cabarc-mszip.cab cabarc-none.cab lzx.cab; do
  cabextract -q -t "$cab"
  cabextract -q -p "$cab" | cmp - _setup.xml
done
