#!/usr/bin/env bash
# A CUPS scheduler of a test's own on 127.0.0.1, with its files in a folder of its own; its
# cups-pdf queues write into <dir>/pdf and it keeps the documents of its jobs (<dir>/spool).
#   private_cups.sh prepare <dir>   writes the configuration and prints the port; the scheduler
#                                   is started by scripts/setup_printer.sh with
#                                   CUPS_SERVER=127.0.0.1:<port> PILVONEX_CUPSD_ROOT=<dir>
#   private_cups.sh stop <dir>      stops that scheduler by its process id
# prepare exits with 3 and says why when this machine cannot run one (cups-pdf's backend must
# run as root, and it needs a mount namespace of its own for its configuration).
set -euo pipefail
cmd=${1:?command}
dir=${2:?folder}

case "$cmd" in
prepare)
    why=""
    if [ "$(id -u)" -ne 0 ]; then
        why="needs root"
    elif ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
        why="needs cups"
    elif [ ! -f /etc/cups/cups-pdf.conf ] || [ ! -f /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd ]; then
        why="needs printer-driver-cups-pdf"
    elif ! unshare -m --propagation private true 2>/dev/null; then
        why="needs a mount namespace (unshare -m)"
    fi
    if [ -n "$why" ]; then
        echo "private_cups: $why" >&2
        exit 3
    fi
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # The scheduler's filters run as lp and must reach the files below this folder.
    chmod 755 "$dir"
    if ! runuser -u lp -- test -x "$dir"; then
        echo "private_cups: the user lp cannot reach $dir (a folder above it is closed)" >&2
        exit 1
    fi
    mkdir -p "$dir/ppd" "$dir/ssl" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" \
        "$dir/pdf" "$dir/cups-pdf-spool"
    port=""
    # Below the range that the tests' PostgreSQL servers take theirs from (20000 and up; one
    # that restarts keeps its port) and below the system's ephemeral ports.
    for _ in $(seq 1 50); do
        p=$((10000 + RANDOM % 10000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            port=$p
            break
        fi
    done
    [ -n "$port" ] || { echo "private_cups: no free port" >&2; exit 1; }
    cat >"$dir/cups-files.conf" <<EOF
SystemGroup root
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice No
EOF
    cat >"$dir/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
Browsing No
WebInterface No
LogLevel info
PreserveJobFiles Yes
DefaultAuthType None
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    cat >"$dir/cups-pdf.conf" <<EOF
Out $dir/pdf
Spool $dir/cups-pdf-spool
Log $dir/log
Grp root
EOF
    echo "$port"
    ;;
stop)
    [ -f "$dir/cupsd.pid" ] || exit 0
    pid=$(cat "$dir/cupsd.pid")
    # Gone, or a zombie that nobody has reaped yet.
    alive() { [ -r "/proc/$pid/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$pid/stat"; }
    if kill "$pid" 2>/dev/null; then
        for _ in $(seq 1 100); do
            alive || break
            sleep 0.1
        done
        alive && kill -KILL "$pid" 2>/dev/null
    fi
    rm -f "$dir/cupsd.pid"
    ;;
*)
    echo "usage: private_cups.sh prepare <dir> | stop <dir>" >&2
    exit 2
    ;;
esac
