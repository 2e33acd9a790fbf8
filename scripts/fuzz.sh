#!/usr/bin/env bash
# Runs every fuzz target for a bounded time: make fuzz [FUZZ_TIME=seconds per target].
# Corpora grow in <build>/fuzz-corpus/<target>, seeded from assets/ and tests/fixtures/. A crash
# or hang is copied into tests/fixtures/findings/<target>/, which the ordinary suite replays
# through the real loaders (LoaderFindings tests): fix the fault, then commit the finding.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
shift 2
found=0
summary=""

seed() {
  local target=$1 dir=$2
  mkdir -p "$dir"
  case $target in
    template) find assets tests/fixtures/core tests/fixtures/nav tests/fixtures/guards -name '*.json' ;;
    input_timeline) find tests/fixtures/input -name '*.json' ;;
    behavior_tree) find assets/Trees tests/fixtures/bt -name '*.json' ;;
    animator) find assets/Animations tests/fixtures/anim tests/fixtures/player -name '*.json' ;;
    prefs) find tests/fixtures/core/Prefs -type f ;;
    navmesh) ;;
  esac | while read -r f; do cp "$f" "$dir/seed-$(basename "$f" | tr ' ' '_')"; done
  if [ "$target" = navmesh ]; then
    # A level's navigation bytes without their 16-byte header: the target seals them again.
    for level in assets/Levels/*.json; do
      grep -o '"bytes": *"[^"]*"' "$level" | sed 's/.*"\([^"]*\)"$/\1/' | base64 -d 2>/dev/null |
        tail -c +17 > "$dir/seed-$(basename "$level" .json | tr ' ' '_').bin"
    done
  fi
  cp tests/fixtures/findings/"$target"/* "$dir"/ 2>/dev/null || true
}

for target in "$@"; do
  corpus=$build/fuzz-corpus/$target
  artifacts=$build/fuzz-artifacts/$target
  seed "$target" "$corpus"
  rm -rf "$artifacts" && mkdir -p "$artifacts"
  log=$build/fuzz-$target.log
  "$build/tests/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  kept=0
  for f in "$artifacts"/*; do
    [ -e "$f" ] || continue
    mkdir -p tests/fixtures/findings/"$target"
    cp "$f" tests/fixtures/findings/"$target"/
    kept=$((kept + 1))
  done
  if [ $status -ne 0 ] || [ $kept -ne 0 ]; then
    found=1
    echo "fuzz: $target found a fault (see $log); kept in tests/fixtures/findings/$target/"
  fi
  summary+=$(printf '%-16s %12s executions in %ss, %d findings' "$target" "${runs:-?}" "$seconds" "$kept")$'\n'
done
printf '%s' "$summary"
exit $found
