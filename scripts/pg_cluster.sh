#!/usr/bin/env bash
# A throw-away PostgreSQL server on 127.0.0.1, its files in a folder of its own:
#   pg_cluster.sh start <dir> [port]   creates the cluster when absent, starts it, prints the port
#   pg_cluster.sh stop <dir>
#   pg_cluster.sh demo <port> <build-dir>  creates the database "pilvonex" on the server of that
#                                          port: the business tables, procedures and demo rows of
#                                          db/postgres and the build's demo_pg.sql
# Without a port, a free one is picked. Exits with 3 when PostgreSQL is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$PGBIN" ] || [ ! -x "$PGBIN/pg_ctl" ]; then
    echo "pg_cluster: PostgreSQL is not installed" >&2
    exit 3
fi
# The server refuses to run as root.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cmd=${1:?command}
case "$cmd" in
start)
    dir=${2:?folder}
    if [ ! -d "$dir/data" ]; then
        mkdir -p "$dir"
        [ "$(id -u)" -ne 0 ] || chown postgres "$dir"
        as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
            >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    for _ in $(seq 1 20); do
        port=${3:-$((20000 + RANDOM % 40000))}
        if as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 -o \
            "-c listen_addresses=127.0.0.1 -p $port -k $dir -c max_connections=300 -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
            start >/dev/null; then
            echo "$port"
            exit 0
        fi
        [ -z "${3:-}" ] || break
    done
    tail -n 20 "$dir/log" >&2 || true
    exit 1
    ;;
stop)
    dir=${2:?folder}
    [ -d "$dir/data" ] || exit 0
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
demo)
    port=${2:?port}
    build=${3:?build folder}
    psql=(psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres)
    "${psql[@]}" -d postgres -c "CREATE DATABASE pilvonex"
    "${psql[@]}" -d pilvonex -f "$root/db/postgres/schema.sql" \
        -f "$root/db/postgres/procedures.sql" -f "$build/db/demo_pg.sql"
    ;;
*)
    echo "usage: pg_cluster.sh start <dir> [port] | stop <dir> | demo <port> <build-dir>" >&2
    exit 2
    ;;
esac
