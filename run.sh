#!/usr/bin/env bash
# Runs the system on its embedded default: a private MariaDB with the sample site.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
cd "$ROOT"
usage() {
  cat <<'USAGE'
usage: ./run.sh [swipes|demo|console|panel|--help] [--cluster]
  ./run.sh            the sample site's card swipes decided by the access engine, then the live movement list
  ./run.sh demo       the whole system: emulated ZK terminals, the panel serving them and the console logged
                      in as the sample operator, with a short tour (swipe a card, watch the live monitor,
                      open a report, export it); it ends when the console ends or on Ctrl+C
  ./run.sh console    the operators' console on the sample database; its first login is user root with the
                      private server's password (scripts/db-start), then the console asks for a new one
  ./run.sh panel      emulated ZK terminals and the panel serving them (a display, or QT_QPA_PLATFORM=offscreen)
  --cluster           the database on a private three-node Galera cluster instead of one server; the demo
                      then runs two panels, each on its own node (devices 1, 2 and device 3)
demo, console and panel need a display: on a machine without one, run e.g.  xvfb-run -a ./run.sh demo
Everything runs against a private MariaDB server started for the run and stopped at its end, with every
program it started.
USAGE
}
MODE="${1:-swipes}"
CLUSTER=0
case "${2:-}" in
"") ;;
--cluster) CLUSTER=1 ;;
*) usage >&2; exit 2 ;;
esac
[ $# -gt 2 ] && { usage >&2; exit 2; }
case "$MODE" in
-h | --help) usage; exit 0 ;;
swipes | demo | console | panel) ;;
*) usage >&2; exit 2 ;;
esac
if [ "$MODE" != swipes ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "./run.sh $MODE needs a display. On a machine without one run:  xvfb-run -a ./run.sh $MODE" >&2
  exit 2
fi
# VELTRANA_BIN_DIR: run programs built elsewhere (the tests run the demo on their own build) instead of
# installing and building here.
if [ -n "${VELTRANA_BIN_DIR:-}" ]; then
  BIN=$(cd "$VELTRANA_BIN_DIR" && pwd)
else
  scripts/install-deps
  # ninja's own lines on stderr: the first build takes minutes and should be seen to move.
  [ -f build/build.ninja ] || echo "run.sh: building the programs (the first build takes several minutes)..." >&2
  scripts/build >&2
  BIN="$ROOT/build/bin"
fi
STATE=$(mktemp -d /tmp/veltrana-demo.XXXXXX)
# The programs' single-instance locks and temporary files stay in the run's folder: a console or panel
# running elsewhere (on another database) does not keep these from starting.
mkdir -p "$STATE/tmp"
export TMPDIR="$STATE/tmp"
PIDS=()
CLEANED=0
# Stops what the run started, newest first, each waited for, then the database and the folder.
cleanup() {
  [ "$CLEANED" = 1 ] && return
  CLEANED=1
  local i p
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    p=${PIDS[i]}
    kill "$p" 2>/dev/null || continue
    # The panel closes its terminal links before it ends; give every program a few seconds.
    for _ in $(seq 1 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  [ -f "$STATE/db/mysqld.pid" ] && { "$ROOT/scripts/db-stop" "$STATE/db" || true; }
  [ -d "$STATE/cluster" ] && { "$ROOT/scripts/galera-stop" "$STATE/cluster" || true; }
  rm -rf "$STATE"
}
trap cleanup EXIT
trap 'echo "run.sh: stopping everything it started." >&2; cleanup; exit 130' INT
trap 'echo "run.sh: stopping everything it started." >&2; cleanup; exit 143' TERM
[ "$CLUSTER" = 1 ] && echo "run.sh: starting a three-node database cluster (one to three minutes)..." >&2
eval "$(VELTRANA_DEMO_CLUSTER=$CLUSTER scripts/demo-env "$STATE")"
SQL=(mariadb --no-defaults --protocol=tcp -h "$VELTRANA_TEST_DB_HOST" -P "$VELTRANA_TEST_DB_PORT" -u root -p"$VELTRANA_TEST_DB_PASSWORD" access)

# Emulated terminals for the sample site's active devices 1-3 (terminal N is device N), on the sample
# devices' own ports when they are free, else on free ports the devices are then pointed at.
# Sets SIM_PID and CONTROL_PORT; the emulator's lines go to $STATE/sim.log.
start_terminals() {
  local attempt attempts=("14370 14371 14372 14373" "0 0 0 0")
  # Tests take free ports only: a program elsewhere that expects the sample ports never reaches their run.
  [ "${VELTRANA_DEMO_FREE_PORTS:-0}" = 1 ] && attempts=("0 0 0 0")
  for attempt in "${attempts[@]}"; do
    read -r control t1 t2 t3 <<<"$attempt"
    : >"$STATE/sim.log"
    "$BIN/zk-terminal-sim" --control "$control" "$t1" "$t2" "$t3" >"$STATE/sim.log" 2>&1 &
    SIM_PID=$!
    PIDS+=("$SIM_PID")
    for _ in $(seq 1 100); do
      grep -q ' ready ' "$STATE/sim.log" && break
      kill -0 "$SIM_PID" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q ' ready ' "$STATE/sim.log"; then
      CONTROL_PORT=$(sed -n 's/.* ready .*control=\([0-9]*\).*/\1/p' "$STATE/sim.log")
      sed -n 's/^T\([0-9]*\) .* listening port=\([0-9]*\).*/\1 \2/p' "$STATE/sim.log" | while read -r dev port; do
        echo "update cihazlar set ipadres='127.0.0.1', ipport=$port where cihazno=$dev;"
      done | "${SQL[@]}"
      return 0
    fi
    wait "$SIM_PID" 2>/dev/null || true
  done
  echo "run.sh: the ZK terminal emulator did not start:" >&2
  cat "$STATE/sim.log" >&2
  exit 1
}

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
  # In the background, so that SIGTERM and Ctrl+C reach the clean-up at once.
  "$BIN/console" &
  PIDS+=($!)
  STATUS=0
  wait $! || STATUS=$?
  exit "$STATUS"
  ;;
panel)
  start_terminals
  # Stopped last, so the terminals' last lines are shown.
  tail -n +1 -f --pid="$SIM_PID" "$STATE/sim.log" &
  PIDS=($! "${PIDS[@]}")
  "$BIN/panel" Demo 1 2 3 &
  PIDS+=($!)
  STATUS=0
  wait $! || STATUS=$?
  exit "$STATUS"
  ;;
demo)
  start_terminals
  # The panel serves the terminals; the console follows the passages it records.
  if [ "$CLUSTER" = 1 ]; then
    # Two panels, each with its own node first in its list: "Kuzey" on node 1, "Guney" on node 2.
    SOUTH_HOME="$STATE/home-guney"
    cp -r "$VELTRANA_HOME" "$SOUTH_HOME"
    IFS=, read -r N1 N2 N3 <<<"$VELTRANA_TEST_CLUSTER_SERVERS"
    sed -i "s/^server=.*/server=$N2,$N3,$N1/" "$SOUTH_HOME/access.ini"
    VELTRANA_HOME="$SOUTH_HOME" "$BIN/panel" Guney 3 >"$STATE/panel-guney.log" 2>&1 &
    PIDS+=($!)
    "$BIN/panel" Kuzey 1 2 >"$STATE/panel.log" 2>&1 &
    PANELS="\"Kuzey\" serves devices 1 and 2 through node $N1, \"Guney\" device 3 through node $N2"
  else
    "$BIN/panel" Demo 1 2 3 >"$STATE/panel.log" 2>&1 &
    PANELS="\"Demo\" serves devices 1, 2 and 3"
  fi
  PANEL_PID=$!
  PIDS+=("$PANEL_PID")
  for _ in $(seq 1 600); do
    [ "$(grep -c ' events ' "$STATE/sim.log")" -ge 3 ] && break
    kill -0 "$PANEL_PID" 2>/dev/null || { echo "run.sh: the panel ended:" >&2; tail -20 "$STATE/panel.log" >&2; exit 1; }
    sleep 0.1
  done
  # The sample operator: full rights, drives no device (the panel does), so the console only watches.
  # A fresh password per run; the console logs in with it from its access.ini (readable by its owner
  # only), never from the command line, and stores its hash at that first login.
  OPERATOR=operator
  PASSWORD=$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  "${SQL[@]}" <<SQLTEXT
insert into users (kullanici, sifre, yetki, programyetkisi, sirketyetki, departmanyetki, bolumyetki, grupyetki)
  values ('$OPERATOR', '$PASSWORD', 1, 0, '', '', '', '');
SQLTEXT
  cat >>"$VELTRANA_HOME/access.ini" <<INI

[kullanicilar]
kullaniciadi=$OPERATOR
parolahatirla=1
parola=$PASSWORD
OtoLogin=1
INI
  "$BIN/console" >"$STATE/console.log" 2>&1 &
  CONSOLE_PID=$!
  PIDS+=("$CONSOLE_PID")
  LOGIN="logged in as $OPERATOR"
  for _ in $(seq 1 1200); do
    grep -q "user $OPERATOR logged in" "$STATE/console.log" && break
    kill -0 "$CONSOLE_PID" 2>/dev/null || { echo "run.sh: the console ended:" >&2; tail -20 "$STATE/console.log" >&2; exit 1; }
    sleep 0.1
  done
  grep -q "user $OPERATOR logged in" "$STATE/console.log" || LOGIN="not logged in yet (see its window): user $OPERATOR"
  DEVICES=$("${SQL[@]}" -N -e "select concat(cihazno, ' ', cihazadi, ' 127.0.0.1:', ipport) from cihazlar where cihazno in (1, 2, 3) order by cihazno")
  SWIPE="scripts/swipe"
  [ "$CONTROL_PORT" != 14370 ] && SWIPE="scripts/swipe --port $CONTROL_PORT"
  TODAY=$(date +%F)
  DATABASE="private MariaDB on $VELTRANA_TEST_DB_HOST:$VELTRANA_TEST_DB_PORT"
  [ "$CLUSTER" = 1 ] && DATABASE="private three-node Galera cluster $VELTRANA_TEST_CLUSTER_SERVERS"
  cat <<TOUR

The sample site is running:
  database   $DATABASE, database access
  terminals  emulated ZK terminals, control port 127.0.0.1:$CONTROL_PORT, for the devices
$(sed 's/^/               /' <<<"$DEVICES")
  panel      $PANELS (the window lists them as "Bağlantı Kuruldu")
  console    $LOGIN: full rights, drives no device, follows the passages (its password: [kullanicilar]
             parola in $VELTRANA_HOME/access.ini)
  folder     $STATE (removed at the end)

1. Swipe a card: in another shell, in $ROOT, run
     $SWIPE 101 1     AHMET YILMAZ at the entry turnstile (device 1): the door opens
     $SWIPE 101 1     the same after 5 seconds: refused, he has not gone out (antipassback)
     $SWIPE 101 2     out through the exit turnstile (device 2): the door opens
     $SWIPE 999 1     a card nobody holds: refused
   (CARD DEVICE [VERIFY]: verify 2 is a card, 1 a fingerprint). What the terminal does is printed below.
2. Watch the live monitor: the console's main window lists each passage within two seconds, newest first,
   with the reason it was refused; known persons appear in the photo column on the right.
3. Open a report: "Raporlar" -> "Personel Bazında Ayrıntılı Geçiş Raporu", tick "Tüm Personel", set both
   dates to $(date -d "$TODAY" +%d.%m.%Y), "Rapor Çıkar". ("Raporlar" -> "Şu An İçeridekiler" lists who is inside now.)
4. Export it: "Excel'e Aktar", "PDF'e Aktar" or "CSV'ye Aktar" and choose a file. The same report from a shell:
     VELTRANA_HOME=$VELTRANA_HOME $BIN/report --kind 0 --from $TODAY --to $TODAY --csv -
End: "Çıkış" in the console (it asks first), or Ctrl+C here. Every program of the demo is stopped and its
folder removed.

What the terminals do (T1 is device 1, T2 device 2, T3 device 3):
TOUR
  tail -n 0 -f --pid="$SIM_PID" "$STATE/sim.log" &
  PIDS=($! "${PIDS[@]}")
  # The demo ends with the console, and with its exit status (0 after "Çıkış").
  STATUS=0
  wait "$CONSOLE_PID" || STATUS=$?
  echo "The console has ended: stopping the demo."
  exit "$STATUS"
  ;;
esac
