#!/usr/bin/env bash
# The ASan autoplay soak of make asan: the bot plays level after level in one process of the
# sanitized game. It passes when RUNS levels end without a sanitizer report and the resident
# memory, sampled as each level ends, stays flat once every level has been played once.
# Usage: asan-soak.sh <tiptoe binary> [runs] [work folder]
set -uo pipefail
bin=$1
runs=${2:-100}
out=${3:-soak}
warmup=10        # levels before the baseline: every level of the game has loaded once
allowed_mb=24    # growth over the remaining runs that still counts as flat
rm -rf "$out" && mkdir -p "$out"
log=$out/autoplay.log
# The first eight levels, repeated: short levels the bot always wins, so the count of level
# runs grows steadily and the soak's time stays a few minutes under the sanitizers.
assets="$(cd "$(dirname "$0")/.." && pwd)/assets"
cp -r "$assets" "$out/assets"
find "$out/assets/Levels" -type f ! -name 'Level[1-8] *' -delete
# A small quarantine and short stacks keep ASan's own bookkeeping from growing the process.
ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=4:detect_leaks=0:halt_on_error=1 \
  "$bin" --headless --autoplay --frames 100000000 --dt 0.04 --data-dir "$out/data" --assets "$out/assets" \
  --pref LevelIndex=1 --pref PassLevelsInteration=0 >"$log" 2>&1 &
pid=$!
levels=0 base=0 rss=0
start=$SECONDS
while kill -0 "$pid" 2>/dev/null; do
  n=$(grep -c '^Autoplay: level ' "$log")
  if [ "$n" -gt "$levels" ]; then
    levels=$n
    rss=$(awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "$levels" -ge "$warmup" ] && [ "$base" -eq 0 ] && base=$rss
    [ "$levels" -ge "$runs" ] && break
  fi
  sleep 0.2
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if grep -q 'ERROR: AddressSanitizer\|runtime error:' "$log"; then
  grep -m1 -A30 'ERROR: AddressSanitizer\|runtime error:' "$log"
  echo "soak: FAILED: a sanitizer report after $levels level runs (log: $log)"
  exit 1
fi
if [ "$levels" -lt "$runs" ]; then
  tail -20 "$log"
  echo "soak: FAILED: the game stopped after $levels of $runs level runs (log: $log)"
  exit 1
fi
echo "soak: $levels level runs in $((SECONDS - start)) s; resident memory ${base} MB after $warmup runs, ${rss} MB after $levels"
if [ $((rss - base)) -gt "$allowed_mb" ]; then
  echo "soak: FAILED: memory grew by $((rss - base)) MB over $((levels - warmup)) level runs"
  exit 1
fi
