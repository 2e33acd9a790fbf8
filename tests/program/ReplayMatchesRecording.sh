#!/bin/sh
# A recorded run replays to the same events, frame by frame. Two runs in a real window (the
# DISPLAY of the test, an Xvfb) are recorded with --record and replayed headless from nothing
# but the recording, and their --trace-events --trace-frames logs must agree line for line:
#   1. a scripted run (keys, a joystick drag, a tap, clicks on the shop) that picks up the crate
#      of level 5 and is caught carrying it;
#   2. a session played by hand through the X server with xdotool (keys and a mouse drag), in
#      real time, whose OnWin and OnLoseLife frames the replay must hit exactly.
#   ReplayMatchesRecording.sh TIPTOE_BINARY WORK_DIR
set -u
game="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work"
fail() { echo "ReplayMatchesRecording: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"
# The game's own lines: the window run also says that it found no sound device.
game_lines() { grep -v -e '^Audio: ' -e '^ALSA ' "$1"; }

cat > "$work/script.json" <<'JSON'
{"events": [
 {"frame": 60, "key": "W", "down": true}, {"frame": 60, "key": "A", "down": true},
 {"frame": 98, "key": "A", "down": false},
 {"frame": 172, "key": "W", "down": false},
 {"frame": 185, "key": "Space", "down": true}, {"frame": 190, "key": "Space", "down": false},
 {"frame": 240, "key": "S", "down": true}, {"frame": 240, "key": "D", "down": true},
 {"frame": 330, "key": "S", "down": false}, {"frame": 330, "key": "D", "down": false},
 {"frame": 340, "pointer": "down", "pos": [270, 300]},
 {"frame": 345, "pointer": "move", "pos": [330, 360]},
 {"frame": 420, "pointer": "up", "pos": [330, 360]},
 {"frame": 440, "tap": [270, 500]},
 {"frame": 500, "click": "Canvas/Hud/ShopButton"},
 {"frame": 560, "click": "ShopCanvas/Window/Close"}
]}
JSON
mkdir -p "$work/d1"
"$game" --window 540x960 --frames 700 --dt 0.0166667 --data-dir "$work/d1" --pref LevelIndex=5 \
  --pref TutorialWasShown=1 --input "$work/script.json" --record "$work/scripted.json" \
  --trace-events --trace-frames > "$work/scripted-window.txt" 2> "$work/scripted-err.txt" \
  || fail "the scripted window run failed: $(tail -1 "$work/scripted-err.txt")"
grep -q '^EVENT OnLoseLife at frame' "$work/scripted-window.txt" \
  || fail "the scripted run was never caught (no OnLoseLife)"
"$game" --headless --input "$work/scripted.json" --trace-events --trace-frames \
  > "$work/scripted-replay.txt" 2>&1 || fail "the replay of the scripted run failed"
game_lines "$work/scripted-window.txt" > "$work/a.txt"
game_lines "$work/scripted-replay.txt" > "$work/b.txt"
diff "$work/a.txt" "$work/b.txt" > "$work/scripted.diff" \
  || fail "the replay of the scripted run differs: $(head -4 "$work/scripted.diff" | tr '\n' ' ')"

# 2. By hand, on the clock: the keys take the same way as above, in seconds, then a drag on
# the joystick. The guard catches the player carrying the crate. The session ends as a closed window
# would (SDL turns SIGTERM into a quit), and the recording is written then.
mkdir -p "$work/d2"
"$game" --window 540x960 --data-dir "$work/d2" --pref LevelIndex=5 \
  --pref TutorialWasShown=1 --record "$work/byhand.json" --trace-events --trace-frames \
  > "$work/byhand-window.txt" 2> "$work/byhand-err.txt" &
pid=$!
win=""
tries=0
until [ -n "$win" ]; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && { kill $pid; fail "no game window appeared"; }
  sleep 0.1
  win=$(xdotool search --pid $pid --name '^Tiptoe$' 2>/dev/null | head -1)
done
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
sleep 1
xdotool keydown w keydown a; sleep 0.63; xdotool keyup a; sleep 1.23; xdotool keyup w
sleep 0.2; xdotool key space; sleep 0.8
# Down onto the guard's beat, and wait there with the crate for it to come by.
xdotool keydown s; sleep 0.5; xdotool keyup s; sleep 6
# A drag on the stick, lifted with a tap's meaning: pick up or put down.
xdotool mousemove --window "$win" 270 650 mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$win" $((270 - step * 10)) $((650 - step * 12)); sleep 0.05
done
sleep 1
xdotool mouseup 1
sleep 0.5
kill -TERM $pid
wait $pid || fail "the session ended badly: $(tail -1 "$work/byhand-err.txt")"
grep -q -e '^EVENT OnLoseLife at frame' -e '^EVENT OnWin at frame' "$work/byhand-window.txt" \
  || fail "the session by hand neither lost a life nor won: $(grep '^EVENT On' "$work/byhand-window.txt" | tr '\n' ' ')"
"$game" --headless --input "$work/byhand.json" --trace-events --trace-frames \
  > "$work/byhand-replay.txt" 2>&1 || fail "the replay of the session failed"
grep -e '^EVENT OnWin ' -e '^EVENT OnLoseLife ' "$work/byhand-window.txt" > "$work/c.txt"
grep -e '^EVENT OnWin ' -e '^EVENT OnLoseLife ' "$work/byhand-replay.txt" > "$work/d.txt"
diff "$work/c.txt" "$work/d.txt" > "$work/byhand.diff" \
  || fail "the replay misses the session's frames: $(head -4 "$work/byhand.diff" | tr '\n' ' ')"
game_lines "$work/byhand-window.txt" > "$work/e.txt"
game_lines "$work/byhand-replay.txt" > "$work/f.txt"
diff "$work/e.txt" "$work/f.txt" > "$work/byhand-all.diff" \
  || fail "the replay of the session differs: $(head -4 "$work/byhand-all.diff" | tr '\n' ' ')"
echo "recorded, replayed, the same: $(grep -c '^EVENT' "$work/c.txt") end events, $(grep -c '^EVENT' "$work/e.txt") events"
