#!/bin/sh
# Runs a fuzz target for a fixed number of inputs from a corpus of real files, in a folder of
# its own that goes with it: RunFuzz.sh FUZZER cache RUNS PROGRAM seeds it with the text cache
# file PROGRAM writes for each figure; RunFuzz.sh FUZZER module RUNS MODULE with the module.
set -eu
fuzzer=$1 kind=$2 runs=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/cache"
case $kind in
  cache)
    for figure in 0 1 2 3; do
      rm -rf "$work/cache/yokudeki"
      XDG_CACHE_HOME="$work/cache" "$source" --seed 0 --figure "$figure" -o "$work/p.png"
      cp "$work/cache/yokudeki/text" "$work/corpus/figure-$figure"
    done
    limit=1048576 ;;
  module)
    cp "$source" "$work/corpus/module"
    limit=$(stat -c %s "$source") ;;
  *) echo "RunFuzz.sh: no such corpus: $kind" >&2; exit 2 ;;
esac
# Inputs that found something are written beside the corpus, and shown.
cd "$work"
"$fuzzer" -runs="$runs" -max_len="$limit" -seed=1 -print_final_stats=1 corpus
