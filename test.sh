#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests against a
# private MariaDB server. Leak detection stays off: the Qt and client libraries keep process-lifetime memory.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
cd "$ROOT"
scripts/install-deps
scripts/build --sanitize
DBDIR=$(mktemp -d /tmp/veltrana-testdb.XXXXXX)
cleanup() { "$ROOT/scripts/db-stop" "$DBDIR" || true; rm -rf "$DBDIR"; }
trap cleanup EXIT INT TERM
eval "$(scripts/db-start "$DBDIR")"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-sanitize
ctest --output-on-failure -j 2 "$@"
