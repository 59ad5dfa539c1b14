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
# What this script starts, no tests or benchmarks: the programs, the callbook libraries
# they load, the demo folder's maker and the logging program's side of the link.
build bralto pexwin raccd32a qrz32 HAMCAL32 makedata ddeclient
BIN="$ROOT/build/bin"
if [ ! -x "$BIN/$PROGRAMA" ] || [ ! -x "$BIN/makedata" ]; then
  echo "Built. $PROGRAMA itself is not there yet: ./run.sh will create a demo folder and start it once it is."
  exit 0
fi
SIN_PANTALLA=""
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && SIN_PANTALLA=1
# Without a desktop session no one gives these runs a runtime folder: one of their own,
# for the user alone.
if [ -n "$SIN_PANTALLA" ] && [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
DEMO="$ROOT/build/demo"
[ -f "$DEMO/Doruna.ini" ] || "$BIN/makedata" "$DEMO"
# A demo folder made before Pexwin had start pages, or Bralto a help, gets them now.
for pagina in Pexwin.html Pexwin_e.html doruna.html doruna_e.html; do
  [ -f "$DEMO/$pagina" ] || cp "$BIN/data/$pagina" "$DEMO/"
done
export DORUNA_DIR="$DEMO"
if [ -n "$SIN_PANTALLA" ]; then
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
