#!/usr/bin/env bash
# Runs ./run.sh demo under Xvfb, swipes cards through the emulator, takes demo.png (the console's live
# monitor after the swipes), then ends the demo by Ctrl+C (SIGINT to its process group) and checks that no
# program of it is left and its folder is gone.
# Usage: docs/screenshots/make-demo-screenshot.sh [BIN_DIR] [WIDTHxHEIGHT]   (default: build/bin 1280x800)
# Needs imagemagick (import).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
SCREEN="${2:-1280x800}"
if [ "${3:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 ${SCREEN}x24" "$0" "$BIN" "$SCREEN" --inside
fi
LOG=$(mktemp /tmp/veltrana-demo-shot.XXXXXX)
trap 'rm -f "$LOG"' EXIT
# Job control: the demo gets a process group of its own, as in a terminal, and SIGINT is not ignored.
set -m
VELTRANA_BIN_DIR="$BIN" "$ROOT/run.sh" demo >"$LOG" 2>&1 &
DEMO=$!
for _ in $(seq 1 600); do
  grep -q "What the terminals do" "$LOG" && break
  kill -0 "$DEMO" 2>/dev/null || { cat "$LOG" >&2; exit 1; }
  sleep 0.5
done
grep -q "What the terminals do" "$LOG" || { echo "the demo did not start" >&2; cat "$LOG" >&2; kill -INT -"$DEMO"; exit 1; }
FOLDER=$(sed -n 's/^  folder *\([^ ]*\).*/\1/p' "$LOG")
PORT=$(sed -n 's/.*control port 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$LOG")
SWIPE=("$ROOT/scripts/swipe" --port "$PORT")
"${SWIPE[@]}" 102 1   # Ayşe at the entry turnstile
"${SWIPE[@]}" 101 1   # Ahmet at the entry turnstile
"${SWIPE[@]}" 999 1   # a card nobody holds
sleep 6               # past the repeat filter
"${SWIPE[@]}" 101 1   # Ahmet again without having gone out: antipassback
"${SWIPE[@]}" 101 2   # Ahmet out through the exit turnstile
sleep 5               # the live list refreshes every two seconds
import -window root "$ROOT/docs/screenshots/demo.png"
kill -INT -"$DEMO"
wait "$DEMO" || true
# The pattern from a file, so that grep does not find its own command line.
LEFT=$(grep -l -s -F -f <(echo "$FOLDER") /proc/[0-9]*/cmdline /proc/[0-9]*/environ || true)
if [ -d "$FOLDER" ] || [ -n "$LEFT" ]; then
  echo "the demo left things behind: folder $FOLDER, processes: $LEFT" >&2
  exit 1
fi
echo "demo.png written; the demo stopped everything and removed $FOLDER"
