#!/usr/bin/env bash
# Installs what is missing, builds, and starts Bralto on a demo program folder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts_common.sh"
install_missing
build
BIN="$ROOT/build/bin"
if [ ! -x "$BIN/bralto" ] || [ ! -x "$BIN/makedata" ]; then
  echo "Built. Bralto itself is not there yet: ./run.sh will create a demo folder and start it once it is."
  exit 0
fi
DEMO="$ROOT/build/demo"
[ -f "$DEMO/Doruna.ini" ] || "$BIN/makedata" "$DEMO"
export DORUNA_DIR="$DEMO"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  SHOT="$ROOT/build/bralto-screenshot.png"
  BRALTO_SCREENSHOT="$SHOT" xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/bralto"
  echo "No display: Bralto ran under Xvfb; screenshot saved to $SHOT"
else
  exec "$BIN/bralto"
fi
