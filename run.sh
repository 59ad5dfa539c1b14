#!/usr/bin/env bash
# Installs what is missing, builds, and starts Bralto (or, with "pexwin", Pexwin) on a
# demo program folder.
set -euo pipefail
PROGRAMA="${1:-bralto}"
case "$PROGRAMA" in
  bralto|pexwin) ;;
  *) echo "usage: ./run.sh [bralto|pexwin]"; exit 2 ;;
esac
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts_common.sh"
install_missing
build
BIN="$ROOT/build/bin"
if [ ! -x "$BIN/$PROGRAMA" ] || [ ! -x "$BIN/makedata" ]; then
  echo "Built. $PROGRAMA itself is not there yet: ./run.sh will create a demo folder and start it once it is."
  exit 0
fi
DEMO="$ROOT/build/demo"
[ -f "$DEMO/Doruna.ini" ] || "$BIN/makedata" "$DEMO"
# A demo folder made before Pexwin had start pages, or Bralto a help, gets them now.
for pagina in Pexwin.html Pexwin_e.html doruna.html doruna_e.html; do
  [ -f "$DEMO/$pagina" ] || cp "$BIN/data/$pagina" "$DEMO/"
done
export DORUNA_DIR="$DEMO"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  SHOT="$ROOT/build/$PROGRAMA-screenshot.png"
  if [ "$PROGRAMA" = pexwin ]; then
    PEXWIN_SCREENSHOT="$SHOT" xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/pexwin"
  else
    BRALTO_SCREENSHOT="$SHOT" xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/bralto"
  fi
  echo "No display: $PROGRAMA ran under Xvfb; screenshot saved to $SHOT"
else
  exec "$BIN/$PROGRAMA"
fi
