#!/usr/bin/env bash
# Runs the system on its embedded default: a private MariaDB with the sample site.
#   ./run.sh            the sample site's scripted card swipes decided by the engine, then the recorded rows
#   ./run.sh console    the operators' console on the sample database (needs a display)
#   ./run.sh panel      emulated terminals and the panel serving them (needs a display, or offscreen)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
cd "$ROOT"
MODE="${1:-demo}"
scripts/install-deps
scripts/build >/dev/null
STATE=$(mktemp -d /tmp/veltrana-demo.XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  "$ROOT/scripts/db-stop" "$STATE/db" || true
  rm -rf "$STATE"
}
trap cleanup EXIT INT TERM
eval "$(scripts/demo-env "$STATE")"
BIN="$ROOT/build/bin"
SQL=(mariadb --no-defaults --protocol=tcp -h "$VELTRANA_TEST_DB_HOST" -P "$VELTRANA_TEST_DB_PORT" -u root -p"$VELTRANA_TEST_DB_PASSWORD" access)

case "$MODE" in
demo)
  echo "Sample site on $DEMO_DATE; each swipe is decided as the console would (ZK family)."
  echo
  grep -v '^#' scripts/demo-swipes.txt | while read -r card dev verify state time; do
    echo "$card $dev $verify $state $DEMO_DATE $time"
  done | "$BIN/decide" -
  echo
  echo "Live movements (hareketler):"
  "${SQL[@]}" -t -e "select id, kartno, isim, saat, cihaz, gecisdurum as izin, durummesaj as sonuc, giris_cikis as yon from hareketler order by id"
  ;;
console)
  "$BIN/console"
  ;;
panel)
  "$BIN/zk-terminal-sim" --control 14370 14371 14372 14373 &
  PIDS+=($!)
  sleep 1
  "$BIN/panel" Demo
  ;;
*)
  echo "usage: ./run.sh [console|panel]" >&2
  exit 2
  ;;
esac
