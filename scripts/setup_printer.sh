#!/usr/bin/env bash
# Makes sure that a CUPS scheduler runs and that a PDF printer queue (cups-pdf) exists, so that
# report labels have a printer on a first run. Used by scripts/run.sh and by the tests.
#
#   PILVONEX_PDF_QUEUE   the queue's name (default "PDF", the printer that demo/Ayarlar.ini names)
#   CUPS_SERVER          the scheduler to use (default: the system's)
#   PILVONEX_CUPSD_ROOT  a scheduler of one's own instead of the system's: a folder holding its
#                        cupsd.conf and cups-files.conf, and cups-pdf.conf for the PDF folder of
#                        its queues (tests/e2e/private_cups.sh writes them). When it does not
#                        answer it is started from there; its process id goes to cupsd.pid.
#
# A queue of that name that exists already is left as it is.
set -euo pipefail
QUEUE=${PILVONEX_PDF_QUEUE:-PDF}
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export LC_ALL=C # the texts of lpstat are read below

say() { echo "setup_printer: $*" >&2; }

running() { lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }

start_private() {
    local root=$PILVONEX_CUPSD_ROOT
    if [ ! -f "$root/cupsd.conf" ] || [ ! -f "$root/cups-files.conf" ]; then
        say "no cupsd.conf or cups-files.conf in $root"
        return 1
    fi
    local run=(cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf")
    if [ -f "$root/cups-pdf.conf" ]; then
        # cups-pdf reads only /etc/cups/cups-pdf.conf: this scheduler and its backends see the
        # folder's own file there, in a mount namespace of their own.
        unshare -m --propagation private sh -c \
            'mount --bind "$1" /etc/cups/cups-pdf.conf && shift && exec "$@"' \
            sh "$root/cups-pdf.conf" "${run[@]}" </dev/null >"$root/cupsd.out" 2>&1 &
    else
        "${run[@]}" </dev/null >"$root/cupsd.out" 2>&1 &
    fi
    echo $! >"$root/cupsd.pid"
}

start_system() {
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
        $SUDO systemctl start cups
    elif [ -x /etc/init.d/cups ]; then
        $SUDO /etc/init.d/cups start >/dev/null
    else
        $SUDO cupsd
    fi
}

if ! command -v lpstat >/dev/null || ! command -v cupsd >/dev/null; then
    say "CUPS is not installed (packages cups, cups-bsd)"
    exit 1
fi

if ! running; then
    if [ -n "${PILVONEX_CUPSD_ROOT:-}" ]; then
        start_private
    else
        start_system
    fi
    for _ in $(seq 1 300); do
        running && break
        # A scheduler of one's own that has ended already will not answer.
        if [ -n "${PILVONEX_CUPSD_ROOT:-}" ] && ! kill -0 "$(cat "$PILVONEX_CUPSD_ROOT/cupsd.pid")" 2>/dev/null; then
            tail -n 5 "$PILVONEX_CUPSD_ROOT/cupsd.out" >&2 || true
            break
        fi
        sleep 0.1
    done
    running || { say "the CUPS scheduler did not start"; exit 1; }
fi

if ! lpstat -v "$QUEUE" >/dev/null 2>&1; then
    [ -f "$PPD" ] || { say "cups-pdf is not installed (package printer-driver-cups-pdf)"; exit 1; }
    # lpadmin warns that drivers are deprecated on every call; the rest of its output stays.
    $SUDO lpadmin -p "$QUEUE" -E -v cups-pdf:/ -P "$PPD" -D "PDF (cups-pdf)" 2>&1 |
        grep -v "drivers are deprecated" >&2 || true
    lpstat -v "$QUEUE" >/dev/null 2>&1 || { say "the queue $QUEUE could not be added"; exit 1; }
    say "added the PDF printer queue $QUEUE"
fi
