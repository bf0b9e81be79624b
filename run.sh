#!/usr/bin/env bash
# Runs the system on its embedded default: a private MariaDB with the sample site.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
cd "$ROOT"
usage() {
  cat <<'USAGE'
usage: ./run.sh [swipes|console|panel|--help]
  ./run.sh            the sample site's card swipes decided by the access engine, then the live movement list
  ./run.sh console    the operators' console on the sample database (user root, password veltrana);
                      needs a display: on a machine without one, run  xvfb-run -a ./run.sh console
  ./run.sh panel      emulated ZK terminals and the panel serving them (a display, or QT_QPA_PLATFORM=offscreen)
Everything runs against a private MariaDB server started for the run and stopped at its end.
USAGE
}
MODE="${1:-swipes}"
case "$MODE" in
-h | --help) usage; exit 0 ;;
swipes | console | panel) ;;
*) usage >&2; exit 2 ;;
esac
if [ "$MODE" != swipes ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "./run.sh $MODE needs a display. On a machine without one run:  xvfb-run -a ./run.sh $MODE" >&2
  exit 2
fi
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
swipes)
  echo "The sample site on $(date -d "$DEMO_DATE" '+%A %d.%m.%Y'): each card swipe decided by the access"
  echo "engine as the console decides it, with what the door does and the reason it records."
  echo
  SWIPES=$(grep -v '^#' scripts/demo-swipes.txt)
  RESULTS=$(echo "$SWIPES" | while IFS='|' read -r swipe _; do
    read -r card dev verify state time <<<"$swipe"
    echo "$card $dev $verify $state $DEMO_DATE $time"
  done | "$BIN/decide" -)
  paste -d '\n' <(echo "$SWIPES") <(echo "$RESULTS") | while IFS= read -r swipe && IFS= read -r result; do
    time=$(awk '{print $5}' <<<"$swipe")
    what=${swipe#*| }
    if [[ $result == *"repeat of the last swipe"* ]]; then
      verdict="ignored           (nothing recorded, no answer)"
    else
      [[ $result =~ outcome\ [0-9]+\ \"([^\"]*)\" ]] && reason=${BASH_REMATCH[1]} || reason="?"
      if [[ $result == *": open,"* ]]; then door="door opens"; else door="refused"; fi
      verdict=$(printf '%-17s %s' "$door" "$reason")
    fi
    printf '%s  %s\n          -> %s\n' "$time" "$what" "$verdict"
  done
  echo
  echo "What the console's live movement monitor now lists:"
  "${SQL[@]}" -t -e "select h.saat as Saat, h.kartno as 'Kart No', h.isim as 'Ad Soyad',
      coalesce(c.cihazadi, h.cihaz) as Cihaz,
      case h.giris_cikis when 1 then 'Giriş' when 2 then 'Çıkış' else '' end as 'Gir/Çık',
      case h.gecisdurum when 1 then 'İzin verildi' else 'İzin verilmedi' end as 'İzin'
    from hareketler h left join cihazlar c on c.cihazno = h.cihaz order by h.id"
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
esac
