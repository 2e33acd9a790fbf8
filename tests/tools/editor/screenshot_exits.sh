#!/bin/sh
# tiptoe-edit --screenshot exits 1 with one line on stderr when it cannot take the picture,
# and takes the first frame with --at 0.
# Usage: screenshot_exits.sh TIPTOE-EDIT WORKDIR
edit=$1
cd "$2" || exit 1
expect() {  # expect WHAT-STDERR-SAYS ARGS...
    want=$1; shift
    err=$("$edit" "$@" 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq 1 ] || { echo "exit $code, not 1: $*"; exit 1; }
    [ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] || { echo "not one line: $err"; exit 1; }
    printf '%s\n' "$err" | grep -q "$want" || { echo "'$err' does not say '$want'"; exit 1; }
}
expect "cannot write /nonexistent/x.png" "Levels/Level1 Variant" --screenshot /nonexistent/x.png
expect "no object called 'Nobody'" "Levels/Level1 Variant" --select Nobody --screenshot shot.png
expect "Level999 Variant.json: cannot be read" "Levels/Level999 Variant" --screenshot shot.png
echo "every one failed"
rm -f first.png
"$edit" "Levels/Level1 Variant" --screenshot first.png --at 0 >/dev/null 2>&1 ||
    { echo "--at 0: exit $?"; exit 1; }
python3 -c "import sys; sys.exit(open('first.png','rb').read(8) != b'\\x89PNG\\r\\n\\x1a\\n')" ||
    { echo "--at 0 wrote no PNG"; exit 1; }
echo "the first frame was taken"
