#!/bin/sh
# A purchase is on disk the moment it is made: buy an outfit in the running game, kill the
# process with SIGKILL (no quit, no focus loss), start it again and find the entry owned,
# selected and paid for.
#   PurchaseSurvivesKill.sh TIPTOE_BINARY WORK_DIR
set -u
game="$1"
work="$2"
data="$work/data"
rm -rf "$work" && mkdir -p "$work"
cat > "$work/buy.json" <<'JSON'
{"events": [ {"frame": 10, "click": "Canvas/Hud/ShopButton"},
             {"frame": 20, "click": "ShopCanvas/Window/Sheet/Pages/Page0/Content/OutfitTomato"},
             {"frame": 30, "click": "ShopCanvas/Window/Sheet/Actions/Buy"} ]}
JSON
fail() { echo "PurchaseSurvivesKill: $*"; exit 1; }
stored() { sqlite3 -cmd ".timeout 2000" "$data/prefs.sqlite" "SELECT value FROM prefs WHERE key = '$1'"; }

"$game" --headless --frames 100000000 --data-dir "$data" --pref Coins=1000 --pref TutorialWasShown=1 --input "$work/buy.json" \
  > "$work/first.txt" 2>&1 &
pid=$!
tries=0
until [ -f "$data/prefs.sqlite" ] && [ "$(stored Merch0 2>/dev/null)" = OutfitTomato ]; do
  tries=$((tries + 1))
  [ $tries -gt 300 ] && { kill -9 $pid; fail "the purchase never happened"; }
  kill -0 $pid 2>/dev/null || fail "the game stopped before the purchase"
  sleep 0.1
done
kill -9 $pid
wait $pid 2>/dev/null
[ "$(stored Coins)" = 850 ] || fail "stored Coins is '$(stored Coins)', not 850"
[ "$(stored Merch0IsItemOpenedOutfitTomato)" = 1 ] || fail "the outfit is not stored as owned"
[ "$(stored Merch0)" = OutfitTomato ] || fail "the outfit is not stored as selected"

"$game" --headless --frames 30 --data-dir "$data" > "$work/second.txt" 2>&1 || fail "the second start failed"
grep -q "^New current outfit OutfitTomato$" "$work/second.txt" || fail "the second start does not wear the outfit"
[ "$(stored Coins)" = 850 ] || fail "after the second start Coins is '$(stored Coins)'"
echo "PurchaseSurvivesKill: bought, killed, restarted: owned, selected, 850 coins"
