#!/usr/bin/env bash
# Retakes every picture of docs/screenshots (the user guide's windows) on a private server with the sample
# site: builds the site (scripts/demo-env), starts emulated ZK terminals for the two turnstiles and runs
# console-screens, which logs in as the sample operator, opens each window through the main window's
# commands and grabs it. No window manager is needed: the console runs on Qt's offscreen platform (or, with
# XVFB=1, under Xvfb).
# Usage: docs/screenshots/make-screenshots.sh [BIN_DIR]   (default: build/bin, after scripts/build)
#        SHOTS_OUT=DIR writes the pictures elsewhere (to compare them with the committed ones).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT="${SHOTS_OUT:-$ROOT/docs/screenshots}"
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
for program in console-screens zk-terminal-sim; do
  [ -x "$BIN/$program" ] || { echo "$BIN/$program is missing: run scripts/build first" >&2; exit 2; }
done
STATE=$(mktemp -d /tmp/veltrana-shots.XXXXXX)
SIM=
cleanup() {
  if [ -n "$SIM" ]; then kill "$SIM" 2>/dev/null || true; wait "$SIM" 2>/dev/null || true; fi
  "$ROOT/scripts/db-stop" "$STATE/db" >/dev/null 2>&1 || true
  rm -rf "$STATE"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
eval "$("$ROOT/scripts/demo-env" "$STATE")"

# Devices 1 and 2 (the turnstiles) answer on the ports of the sample site; device 3 has no terminal, so the
# device window shows both states. Without free ports the pictures are taken all the same.
"$BIN/zk-terminal-sim" 14371 14372 < /dev/null > "$STATE/sim.log" 2>&1 &
SIM=$!
sleep 0.5
if ! kill -0 "$SIM" 2>/dev/null; then
  echo "zk-terminal-sim did not start (devices are shown unlinked):" >&2
  cat "$STATE/sim.log" >&2
  SIM=
fi

cat >> "$VELTRANA_HOME/access.ini" <<INI
tablotazele=1
OffLine=1
INI

cd "$STATE"
if [ "${XVFB:-0}" = 1 ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$BIN/console-screens" "$OUT" "$ROOT/scripts/demo-swipes.txt"
else
  QT_QPA_PLATFORM=offscreen "$BIN/console-screens" "$OUT" "$ROOT/scripts/demo-swipes.txt"
fi
