#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that the files land where docs/INSTALL.md says, that
# the installed programs start, and that the panel's unit and the console's desktop entry pass the checks of
# systemd-analyze and desktop-file-validate (each skipped when the tool is missing).
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/veltrana-install.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PREFIX="$WORK/prefix"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || {
  cat "$WORK/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

# Where each file belongs, and whether it must be executable.
expect() { # expect PATH [x]
  local f="$PREFIX/$1"
  if [ ! -f "$f" ]; then fail "missing $1"; return; fi
  if [ "${2:-}" = x ] && [ ! -x "$f" ]; then fail "not executable: $1"; return; fi
  pass "$1"
}
for p in console veltrana-console panel web decide report offline-import; do expect "bin/$p" x; done
for p in zk-terminal-sim egs-bus-sim mw-bus-sim; do expect "libexec/veltrana/$p" x; done
for f in Lang.ini Turkish.ini English.ini; do expect "share/veltrana/Language/$f"; done
for f in access.sql grants-panel.sql grants-console.sql grants-report.sql grants-import.sql grants-web.sql; do expect "share/veltrana/schema/$f"; done
expect share/veltrana/examples/access.ini
expect share/veltrana/examples/panel-NAME.conf
expect "lib/systemd/system/veltrana-panel@.service"
expect "lib/systemd/system/veltrana-web.service"
expect share/applications/veltrana-console.desktop
expect share/icons/hicolor/scalable/apps/veltrana-console.svg
expect share/doc/veltrana/INSTALL.md
expect share/doc/veltrana/USER-GUIDE.md
expect share/doc/veltrana/USER-GUIDE.en.md
expect share/doc/veltrana/screenshots/login.png
# Uninstalling removes what install_manifest.txt lists: every installed file must be in it.
unlisted=$(find "$PREFIX" -type f | sort | comm -23 - <(sort "$BUILD/install_manifest.txt"))
if [ -z "$unlisted" ]; then pass "install_manifest.txt lists every file"; else fail "not in install_manifest.txt: $unlisted"; fi
# The programs are stripped: no symbol table, no debug information.
if command -v readelf >/dev/null; then
  for f in "$PREFIX"/bin/* "$PREFIX"/libexec/veltrana/*; do
    head -c 4 "$f" | grep -q ELF || continue
    if readelf -S "$f" | grep -qE '\.symtab|\.debug_info'; then fail "not stripped: ${f#$PREFIX/}"; else pass "stripped: ${f#$PREFIX/}"; fi
  done
else
  echo "skip: readelf is not installed"
fi
# Nothing of the build's own (tests, benchmarks, demos) is installed.
extra=$(find "$PREFIX" -type f \( -name 'tst_*' -o -name 'bench_*' -o -name 'zk-connect-demo' \) | head -1)
[ -z "$extra" ] || fail "installed a build-only program: $extra"

# The installed programs start (no display and no database needed to be told how to run them).
run_help() { # run_help PROGRAM EXPECTED-TEXT
  local out
  if ! out=$(env -u DISPLAY -u QT_QPA_PLATFORM VELTRANA_HOME="$WORK/none" "$PREFIX/bin/$1" --help 2>&1); then
    fail "$1 --help failed: $out"; return; fi
  case "$out" in *"$2"*) pass "$1 --help" ;; *) fail "$1 --help printed: $out" ;; esac
}
run_help panel "usage: panel NAME [DEVICE...]"
run_help decide "usage: decide"
run_help report "report"
run_help offline-import "offline-import"
run_help console "usage: console"

# Every program, installed or build-only: --help exits 0 with the help on stdout and nothing on stderr (no
# runtime-folder warning either, as under cron), and shows no password of its environment; an unknown option
# exits 2 and says why on stderr.
SECRET=Gizli-Parola-9
check_command_line() { # check_command_line PATH
  local name out err code
  name=$(basename "$1")
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen VELTRANA_HOME="$WORK/none" \
    VELTRANA_TEST_DB_PASSWORD="$SECRET" "$1" --help >"$WORK/out" 2>"$WORK/err" </dev/null || code=$?
  out=$(cat "$WORK/out"); err=$(cat "$WORK/err")
  if [ "$code" != 0 ] || [ -z "$out" ] || [ -n "$err" ]; then
    fail "$name --help: status $code, stdout ${#out} bytes, stderr: $err"
  elif grep -qF "$SECRET" "$WORK/out"; then
    fail "$name --help shows the password of its environment"
  else
    pass "$name --help"
  fi
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen VELTRANA_HOME="$WORK/none" \
    "$1" --no-such-option >"$WORK/out" 2>"$WORK/err" </dev/null || code=$?
  err=$(cat "$WORK/err")
  if [ "$code" = 2 ] && [ -n "$err" ]; then pass "$name --no-such-option"; else fail "$name --no-such-option: status $code, stderr: $err"; fi
}
mkdir -p "$WORK/none"
for p in console panel decide report offline-import; do check_command_line "$PREFIX/bin/$p"; done
for p in zk-terminal-sim egs-bus-sim mw-bus-sim; do check_command_line "$PREFIX/libexec/veltrana/$p"; done
for p in zk-connect-demo console-screens bench_engine bench_panel bench_personnel bench_devices bench_reports bench_pdks; do
  if [ -x "$BUILD/bin/$p" ]; then check_command_line "$BUILD/bin/$p"; else echo "skip: $p is not built"; fi
done
# A benchmark drops and creates databases: without a server named explicitly it refuses, whatever listens
# on 3306.
for p in bench_pdks bench_reports; do
  [ -x "$BUILD/bin/$p" ] || continue
  code=0
  env -u VELTRANA_TEST_DB_HOST -u VELTRANA_TEST_DB_PORT -u VELTRANA_TEST_DB_USER -u VELTRANA_TEST_DB_PASSWORD \
    "$BUILD/bin/$p" --quick >"$WORK/out" 2>"$WORK/err" </dev/null || code=$?
  if [ "$code" = 2 ] && grep -q "start a private server first" "$WORK/err"; then
    pass "$p refuses without a named server"
  else
    fail "$p without a named server: status $code, $(cat "$WORK/out" "$WORK/err")"
  fi
done

# The console's launcher: a program folder of the operator's own, readable by the operator only, seeded
# from the site's console.ini.
mkdir -p "$WORK/home" "$WORK/etc"
printf '[login]\nserver=db.example\n' >"$WORK/etc/console.ini"
out=$(env -u VELTRANA_HOME -u XDG_CONFIG_HOME HOME="$WORK/home" VELTRANA_CONFIG_DIR="$WORK/etc" \
  "$PREFIX/bin/veltrana-console" --help 2>&1) || fail "veltrana-console --help failed: $out"
folder="$WORK/home/.config/veltrana"
if [ "$(stat -c %a "$folder" 2>/dev/null)" = 700 ] && [ "$(stat -c %a "$folder/access.ini")" = 600 ] &&
  grep -q 'server=db.example' "$folder/access.ini"; then
  pass "veltrana-console: program folder ~/.config/veltrana"
else
  fail "veltrana-console did not set up $folder: $(ls -la "$folder" 2>&1)"
fi
# A second start keeps the operator's own settings.
printf '[login]\nserver=changed\n' >"$WORK/etc/console.ini"
env -u VELTRANA_HOME -u XDG_CONFIG_HOME HOME="$WORK/home" VELTRANA_CONFIG_DIR="$WORK/etc" \
  "$PREFIX/bin/veltrana-console" --help >/dev/null 2>&1 || true
grep -q 'server=db.example' "$folder/access.ini" || fail "veltrana-console overwrote access.ini"

# The unit: the installed program, one instance per name, the orderly stop, the journal.
unit="$PREFIX/lib/systemd/system/veltrana-panel@.service"
for line in "ExecStart=$PREFIX/bin/panel %i \$VELTRANA_PANEL_DEVICES" "KillSignal=SIGTERM" "Restart=on-failure" \
  "User=veltrana" "SupplementaryGroups=dialout" "StateDirectory=veltrana/%i" \
  "Environment=VELTRANA_HOME=/var/lib/veltrana/%i" "EnvironmentFile=-/etc/veltrana/panel-%i.conf" \
  "NoNewPrivileges=yes" "ProtectSystem=strict" "PrivateTmp=yes" "StandardError=journal" \
  "Documentation=file://$PREFIX/share/doc/veltrana/INSTALL.md"; do
  grep -qxF "$line" "$unit" || fail "unit lacks: $line"
done
if command -v systemd-analyze >/dev/null; then
  # A template is verified through an instance of it.
  mkdir -p "$WORK/units"
  cp "$unit" "$WORK/units/veltrana-panel@kuzey.service"
  # A misspelt key is only a warning to systemd: any output counts as a failure here.
  if out=$(systemd-analyze verify --man=no "$WORK/units/veltrana-panel@kuzey.service" 2>&1) && [ -z "$out" ]; then
    pass "systemd-analyze verify"
  else
    fail "systemd-analyze verify: $out"
  fi
else
  echo "skip: systemd-analyze is not installed"
fi
web="$PREFIX/lib/systemd/system/veltrana-web.service"
for line in "ExecStart=$PREFIX/bin/web" "User=veltrana" "StateDirectory=veltrana/web" \
  "Environment=VELTRANA_HOME=/var/lib/veltrana/web" "RestartPreventExitStatus=2" "NoNewPrivileges=yes"; do
  grep -qxF "$line" "$web" || fail "web unit lacks: $line"
done
if command -v systemd-analyze >/dev/null; then
  if out=$(systemd-analyze verify --man=no "$web" 2>&1) && [ -z "$out" ]; then
    pass "systemd-analyze verify (web)"
  else
    fail "systemd-analyze verify (web): $out"
  fi
fi

desktop="$PREFIX/share/applications/veltrana-console.desktop"
grep -qxF "Exec=$PREFIX/bin/veltrana-console" "$desktop" || fail "desktop entry does not start the launcher"
grep -qxF "Icon=veltrana-console" "$desktop" || fail "desktop entry has no icon"
if command -v desktop-file-validate >/dev/null; then
  if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
    pass "desktop-file-validate"
  else
    fail "desktop-file-validate: $out"
  fi
else
  echo "skip: desktop-file-validate is not installed"
fi

[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install checks passed"
