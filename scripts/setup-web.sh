#!/usr/bin/env bash
# Installs what the web build and its browser test need, as setup.sh does for the desktop:
# Debian's emscripten, chromium and chromedriver (and node with npm where the machine has
# none of its own), then the test's npm packages at the versions its lock file pins.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=(emscripten chromium chromium-driver python3)
command -v npm >/dev/null || extra+=(nodejs npm)
bash scripts/setup.sh "${extra[@]}"
# puppeteer-core brings no browser of its own: the test drives Debian's chromium.
if [ ! -d tests/web/node_modules/puppeteer-core ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
