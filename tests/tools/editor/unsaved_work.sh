#!/bin/sh
# The editor in a real window keeps unsaved work: told to quit with changes it asks and stays
# open, a recovery copy is written beside the level while it runs, a killed editor leaves the
# copy (the level itself untouched) and the next start offers it. Without changes it quits.
# Usage: unsaved_work.sh TIPTOE-EDIT ASSETS WORKDIR
set -eu
edit=$1 assets=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$assets" "$work/assets"
level="$work/assets/Levels/Level1 Variant.json"
copy="$level.recovery"
printf 'drop Walls/Wall 0 1\n' > "$work/edits.txt"

wait_for() {  # wait_for SECONDS TEST...
    n=$(($1 * 10)); shift
    while ! "$@"; do
        n=$((n - 1)); [ "$n" -gt 0 ] || return 1
        sleep 0.1
    done
}
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

# 1. Changes: a recovery copy a second later; a quit asks and the editor stays.
"$edit" --assets "$work/assets" "Levels/Level1 Variant" --edits "$work/edits.txt" \
    --recovery-seconds 1 > "$work/first.log" 2>&1 &
pid=$!
wait_for 60 test -f "$copy" || { echo "no recovery copy"; cat "$work/first.log"; kill -9 $pid; exit 1; }
grep -q '"template": "Walls/Wall"' "$copy" || { echo "the copy lacks the wall"; exit 1; }
kill -TERM $pid
wait_for 5 grep -q "unsaved changes in .*Level1 Variant.json: save, discard or cancel?" "$work/first.log" ||
    { echo "quit did not ask"; cat "$work/first.log"; kill -9 $pid; exit 1; }
sleep 1
running $pid || { echo "the editor quit with unsaved changes"; exit 1; }
kill -KILL $pid
wait $pid 2>/dev/null || true
cmp -s "$level" "$assets/Levels/Level1 Variant.json" || { echo "the level file changed"; exit 1; }
test -f "$copy" || { echo "the killed editor's copy is gone"; exit 1; }

# 2. The next start offers the copy.
"$edit" --assets "$work/assets" --screenshot "$work/offer.png" --at 5 > "$work/second.log" 2>&1 ||
    { echo "the second start failed"; cat "$work/second.log"; exit 1; }
grep -q "a recovery copy of .*Level1 Variant.json from .* is there" "$work/second.log" ||
    { echo "the copy was not offered"; cat "$work/second.log"; exit 1; }
test -s "$work/offer.png"

# 3. No changes: a quit quits.
rm -f "$copy"
"$edit" --assets "$work/assets" "Levels/Level1 Variant" > "$work/third.log" 2>&1 &
pid=$!
wait_for 60 grep -q "opened" "$work/third.log" || { kill -9 $pid; exit 1; }
kill -TERM $pid
wait_for 10 not_running $pid || { echo "an unchanged level did not quit"; kill -9 $pid; exit 1; }
echo "unsaved work kept"
