#!/usr/bin/env bash
# Rewrites the levels made from layouts and bakes their navmeshes: tools/levels/remake.sh [LEVEL ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bake="${BAKE:-$root/build/tools/tiptoe-bake}"
mapfile -t files < <(python3 "$root/tools/levels/make_levels.py" "$@")
# Walls (layer 10) only block; the floor is walked on.
"$bake" --obstacle-layers 10 -- "${files[@]}"
