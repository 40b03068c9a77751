#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL that holds the demo database:
#   with_postgres.sh <build-dir> <command...>
# The command sees PILVONEX_PG_CONNSTR; the server is stopped and its files removed afterwards.
# Without PostgreSQL the command runs alone and the PostgreSQL tests skip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
shift
dir=$(mktemp -d /tmp/pilvonex-pg.XXXXXX)
cleanup() {
    bash "$here/pg_cluster.sh" stop "$dir" || true
    rm -rf "$dir"
}
trap cleanup EXIT
if port=$(bash "$here/pg_cluster.sh" start "$dir"); then
    bash "$here/pg_cluster.sh" demo "$port" "$build"
    export PILVONEX_PG_CONNSTR="Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=pilvonex;UID=postgres"
    echo "with_postgres: PostgreSQL on 127.0.0.1:$port"
else
    echo "with_postgres: no PostgreSQL; its tests will skip" >&2
fi
"$@"
