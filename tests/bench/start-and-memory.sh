#!/usr/bin/env bash
# The game's start and memory beside their goals (make bench-start): the shared libraries the
# loader initialises before main(), a headless one-frame process (the best of RUNS), and the
# peak resident memory of the windowed game playing level 5 at 540 x 960 for 600 frames under a
# virtual X server. A benchmark, not a test: it prints, and fails only when the game does.
# Usage: start-and-memory.sh <tiptoe binary> [runs]
set -euo pipefail
bin=$1
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libs=$(LD_DEBUG=libs "$bin" --help 2>&1 >/dev/null | grep -c "calling init")

# The best wall time of RUNS processes and the best processor time (user + system), both in
# ms: on a busy machine the wall time waits for a core and the disk, the processor time does not.
best_ms() {
  python3 - "$runs" "$@" <<'EOF'
import resource, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
wall = cpu = None
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    took = (time.perf_counter() - start) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000
    wall = took if wall is None else min(wall, took)
    cpu = used if cpu is None else min(cpu, used)
print(f"{wall:.0f} {cpu:.0f}")
EOF
}
read -r help_ms help_cpu < <(best_ms "$bin" --help)
read -r frame_ms frame_cpu < <(best_ms "$bin" --headless --frames 1 --data-dir "$work/headless")

peak_kb=$(xvfb-run -a -s "-screen 0 1280x2600x24" /usr/bin/time -f "%M" -o "$work/peak" \
  "$bin" --window 540x960 --frames 600 --pref LevelIndex=5 --pref TutorialWasShown=1 \
  --data-dir "$work/windowed" >/dev/null 2>&1 && cat "$work/peak")

printf '%-46s %8s   %s\n' "figure" "now" "goal"
printf '%-46s %8s   %s\n' "libraries initialised before main" "$libs" "fewer (106 with the mixer and libcurl linked)"
printf '%-46s %6s ms   %s\n' "--help, best of $runs" "$help_ms" "-"
printf '%-46s %6s ms   %s\n' "  its processor time (user + system)" "$help_cpu" "-"
printf '%-46s %6s ms   %s\n' "headless one frame, best of $runs" "$frame_ms" "<= 50 ms"
printf '%-46s %6s ms   %s\n' "  its processor time (user + system)" "$frame_cpu" "-"
printf '%-46s %6s MB   %s\n' "peak RSS, windowed 540x960, level 5, 600 frames" "$((peak_kb / 1024))" "<= 120 MB"
