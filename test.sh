#!/usr/bin/env bash
# Builds everything and runs the tests against a private MariaDB server.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
cd "$ROOT"
scripts/install-deps
scripts/build
DBDIR=$(mktemp -d /tmp/veltrana-testdb.XXXXXX)
cleanup() { "$ROOT/scripts/db-stop" "$DBDIR" || true; rm -rf "$DBDIR"; }
trap cleanup EXIT INT TERM
eval "$(scripts/db-start "$DBDIR")"
cd build
ctest --output-on-failure -j 2 "$@"
