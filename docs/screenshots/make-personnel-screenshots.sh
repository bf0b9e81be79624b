#!/usr/bin/env bash
# Takes the personnel windows' screenshots under Xvfb on a private server with the sample site:
#   personel.png               "Personel İşlemleri", a person with a photo
#   personel-gecis.png         the same window's "Geçiş Saatleri" page after a morning of swipes
#   grup-gecis-yetkileri.png   "Grup Geçiş Yetkileri"
#   silinen-personeller.png    "Silinen Personeller" with a leaver moved to the archive
# Usage: docs/screenshots/make-personnel-screenshots.sh [BIN_DIR]   (default: build/bin)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT="$ROOT/docs/screenshots"
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
STATE=$(mktemp -d /tmp/veltrana-personnel-shots.XXXXXX)
cleanup() { "$ROOT/scripts/db-stop" "$STATE/db" >/dev/null 2>&1 || true; rm -rf "$STATE"; }
trap cleanup EXIT INT TERM
eval "$("$ROOT/scripts/demo-env" "$STATE")"
xvfb-run -a -s "-screen 0 1280x800x24" "$BIN/personnel-screens" "$OUT"
