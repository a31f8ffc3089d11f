#!/usr/bin/env bash
# Builds a fuzz target with clang (the registry reader's, or the one named:
# package) and runs it for a bounded time over its seed corpus. Fails on any
# crash, sanitizer report or hang.
# Usage: run_fuzz.sh FUZZ_SOURCE_DIR BUILD_DIR SECONDS [TARGET]
set -euo pipefail
src=$1 build=$2 seconds=${3:-25} target=${4:-registry}

# Two runs of the suite may build here at once: one builds while the other
# waits, then finds nothing to do.
mkdir -p "$build"
exec 9>"$build.lock"
flock 9
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "fuzz_$target"
flock -u 9

# New inputs go to a scratch folder of this run's own; the committed seeds
# are only read.
work=$(mktemp -d "$build/corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$build"
# A fixed seed and run count make every run of the suite try the same inputs,
# so a result is reproducible; the time only caps a slow machine.
"./fuzz_$target" -seed="${FUZZ_SEED:-1}" -runs="${FUZZ_RUNS:-250000}" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 "$work" "$src/corpus/$target"
