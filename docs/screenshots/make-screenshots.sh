#!/usr/bin/env bash
# Takes the console's screenshots under Xvfb on a private server with the sample site:
#   login.png        the login dialog at start-up
#   main-window.png  the main window after login with a few movements and photos
# Usage: docs/screenshots/make-screenshots.sh [BIN_DIR]   (default: build/bin)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT="$ROOT/docs/screenshots"
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
STATE=$(mktemp -d /tmp/veltrana-shots.XXXXXX)
cleanup() { "$ROOT/scripts/db-stop" "$STATE/db" >/dev/null 2>&1 || true; rm -rf "$STATE"; }
trap cleanup EXIT INT TERM
eval "$("$ROOT/scripts/db-start" "$STATE/db")"
SQL=(mariadb --no-defaults --protocol=tcp -h "$VELTRANA_TEST_DB_HOST" -P "$VELTRANA_TEST_DB_PORT" -u root
     -p"$VELTRANA_TEST_DB_PASSWORD")
TODAY=$(date +%F)
"${SQL[@]}" -e "DROP DATABASE IF EXISTS access; CREATE DATABASE access CHARACTER SET utf8mb4;"
"${SQL[@]}" access < "$ROOT/schema/access.sql"
sed "s/@DEMO_DATE@/$TODAY/g" "$ROOT/scripts/demo-site.sql" | "${SQL[@]}" access

# Portraits for the photo column.
i=0
for colour in '#5c6bc0' '#26a69a' '#ef6c00' '#8d6e63' '#ab47bc'; do
  i=$((i + 1))
  convert -size 90x100 "xc:#e8eef6" -fill "$colour" -draw 'circle 45,38 45,16' \
    -draw 'roundrectangle 12,66 78,120 24,24' -quality 90 "$STATE/p$i.jpg"
  echo "update personel_kartlari set personelresmi=0x$(xxd -p "$STATE/p$i.jpg" | tr -d '\n') where id=$i;" \
    | "${SQL[@]}" access
done

HOME_DIR="$STATE/home"
mkdir -p "$HOME_DIR"
cp -r "$ROOT/Language" "$HOME_DIR/"
cat > "$HOME_DIR/access.ini" <<INI
[login]
server=$VELTRANA_TEST_DB_HOST
port=$VELTRANA_TEST_DB_PORT
user=root
password=$VELTRANA_TEST_DB_PASSWORD
database=access

[ayarlar]
tablotazele=1

[kullanicilar]
kullaniciadi=root
INI
export VELTRANA_HOME="$HOME_DIR"

shot() { # shot NAME SECONDS [SCRIPT run once the console is up]
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1/console" >/dev/null 2>&1 & P=$!
    sleep "$3"
    if [ -n "$4" ]; then bash "$4"; sleep 4; fi
    import -window root "$2"
    kill $P' _ "$BIN" "$OUT/$1" "$2" "${3:-}"
}

# 1. The login dialog over the main window.
shot login.png 5

# 2. Logged in automatically with the remembered password; movements arrive after the connection emptied
#    the live table, and the refresh and photo timers pick them up.
cat >> "$HOME_DIR/access.ini" <<INI
parolahatirla=1
parola=$VELTRANA_TEST_DB_PASSWORD
OtoLogin=1
INI
MOVES="insert into hareketler (kartno, isim, tarih, saat, kapi_id, cihaz, gecisdurum, durummesaj, giris_cikis, gecis_tip) values
 ('00101', 'AHMET YILMAZ', '$TODAY', '08:01:12', 1, 1, 1, 1, 1, 2),
 ('00102', 'AYŞE DEMİR', '$TODAY', '08:03:40', 1, 1, 1, 1, 1, 1),
 ('00104', 'FATMA ÇELİK', '$TODAY', '08:05:02', 2, 3, 2, 3, 1, 2),
 ('77777', 'Tanımsız Personel', '$TODAY', '08:06:30', 1, 1, 2, 5, 1, 2),
 ('00105', 'ALİ ŞAHİN', '$TODAY', '08:09:51', 1, 1, 1, 1, 1, 2),
 ('00103', 'MEHMET KAYA', '$TODAY', '08:11:05', 1, 1, 2, 9, 1, 2),
 ('00101', 'AHMET YILMAZ', '$TODAY', '12:02:44', 1, 2, 1, 1, 2, 2),
 ('00102', 'AYŞE DEMİR', '$TODAY', '12:04:10', 1, 2, 1, 1, 2, 1);"
printf '%q ' "${SQL[@]}" access -e "$MOVES" > "$STATE/moves.sh"
shot main-window.png 6 "$STATE/moves.sh"
echo "screenshots written to $OUT"
