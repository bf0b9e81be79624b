#!/usr/bin/env bash
# Takes the console's screenshots under Xvfb on a private server with the sample site:
#   login.png        the login dialog at start-up
#   main-window.png  the main window after login, with the sample site's swipes decided by the engine
# Usage: docs/screenshots/make-screenshots.sh [BIN_DIR] [WIDTHxHEIGHT]   (default: build/bin 1280x800)
# Needs imagemagick (import, convert).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT="$ROOT/docs/screenshots"
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
SCREEN="${2:-1280x800}"
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert
STATE=$(mktemp -d /tmp/veltrana-shots.XXXXXX)
cleanup() { "$ROOT/scripts/db-stop" "$STATE/db" >/dev/null 2>&1 || true; rm -rf "$STATE"; }
trap cleanup EXIT INT TERM
eval "$("$ROOT/scripts/demo-env" "$STATE")"
SQL=(mariadb --no-defaults --protocol=tcp -h "$VELTRANA_TEST_DB_HOST" -P "$VELTRANA_TEST_DB_PORT" -u root
     -p"$VELTRANA_TEST_DB_PASSWORD" access)

# Portraits for the photo column.
i=0
for colour in '#5c6bc0' '#26a69a' '#ef6c00' '#8d6e63' '#ab47bc'; do
  i=$((i + 1))
  "$CONVERT" -size 90x100 "xc:#e8eef6" -fill "$colour" -draw 'circle 45,38 45,16' \
    -draw 'roundrectangle 12,66 78,120 24,24' -quality 90 "$STATE/p$i.jpg"
  echo "update personel_kartlari set personelresmi=0x$(xxd -p "$STATE/p$i.jpg" | tr -d '\n') where id=$i;" \
    | "${SQL[@]}"
done

cat >> "$VELTRANA_HOME/access.ini" <<INI
tablotazele=1

[kullanicilar]
kullaniciadi=root
INI

shot() { # shot NAME SECONDS [SCRIPT run once the console is up]
  xvfb-run -a -s "-screen 0 ${SCREEN}x24" bash -c '
    "$1/console" >/dev/null 2>&1 & P=$!
    sleep "$3"
    if [ -n "$4" ]; then bash "$4"; sleep 4; fi
    import -window root "$2"
    kill $P' _ "$BIN" "$OUT/$1" "$2" "${3:-}"
}

# 1. The login dialog over the main window.
shot login.png 5

# 2. Logged in automatically with the remembered password. The sample swipes are decided by the engine
#    once the connection has emptied the live table; the refresh and photo timers pick them up.
cat >> "$VELTRANA_HOME/access.ini" <<INI
parolahatirla=1
parola=$VELTRANA_TEST_DB_PASSWORD
OtoLogin=1
INI
grep -v '^#' "$ROOT/scripts/demo-swipes.txt" | while IFS='|' read -r swipe _; do
  read -r card dev verify state time <<<"$swipe"
  echo "$card $dev $verify $state $DEMO_DATE $time"
done > "$STATE/swipes.txt"
printf '%q - < %q > /dev/null\n' "$BIN/decide" "$STATE/swipes.txt" > "$STATE/moves.sh"
shot main-window.png 6 "$STATE/moves.sh"
echo "screenshots written to $OUT"
