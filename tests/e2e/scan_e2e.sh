#!/usr/bin/env bash
# Starts the real program on a temporary program folder under the X server of xvfb-run, scans
# an article with real X key events and checks the label: the printer-command label at the
# port file, then (where CUPS and cups-pdf are at hand, as root) the report label as a PDF
# printed through a real CUPS queue.
# scan_e2e.sh <pilvonex> <demo.sqlite> <source dir> <grab_screen> [after-scan.png [at-start.png]]
set -euo pipefail
BIN=$1 DB=$2 SRC=$3 GRAB=$4 SHOT=${5:-} SHOT_START=${6:-}
T=$(mktemp -d)
PID=
QUEUE=
STARTED_CUPSD=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    [ -n "$QUEUE" ] && lpadmin -x "$QUEUE" 2>/dev/null || true
    [ -n "$STARTED_CUPSD" ] && pkill -x cupsd 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT

# prepare <extra settings lines> <sql on the database copy>
prepare() {
    rm -rf "$T/app" && mkdir -p "$T/app/demo"
    cp "$BIN" "$T/app/pilvonex"
    cp "$DB" "$T/app/demo.sqlite"
    cp "$SRC"/demo/*.fr3 "$SRC"/demo/*.prn "$T/app/demo/"
    [ -n "$2" ] && sqlite3 "$T/app/demo.sqlite" "$2"
    printf '[DB]\r\nCONNSTR=Provider=SQLite;Data Source=demo.sqlite\r\nUSERID=2\r\nDEPOID=2\r\n%s' \
        "$1" >"$T/app/Ayarlar.ini"
}

# scan <code> [screenshot before] : starts the program, types the code and Enter
scan() {
    cd "$T/app"
    LANG=tr_TR.UTF-8 LC_ALL= QT_QPA_PLATFORM=xcb ./pilvonex &
    PID=$!
    local wid
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name "Tarvo - Pilvonex \[KADIKOY\]" | head -1)
    [ -n "$wid" ] || { echo "main window did not appear"; exit 1; }
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.5
    [ -n "${2:-}" ] && QT_QPA_PLATFORM=xcb "$GRAB" "$2" 240 300
    xdotool type --delay 20 "$1"
    xdotool key Return
    cd - >/dev/null
}

stop() {
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    PID=
}

wait_for() { # wait_for <test command...>
    for _ in $(seq 1 600); do "$@" && return 0; sleep 0.1; done
    return 1
}

# 1. A printer-command label: the shelf label type prints through the ZPL template here.
prepare "BARKODPORT=$T/port.prn"$'\r\n'"PORTSENDTYPE=0"$'\r\n' \
    "UPDATE STOK_BARKOD_DOSYA SET DOSYADI = 'demo/zpl_50x30.prn' WHERE BARKODETIKETID = 1"
scan ST00001 "$SHOT_START"
wait_for test -s "$T/port.prn" || { echo "no label at the port"; exit 1; }
grep -q "Caykur Rize Cayi" "$T/port.prn" || { echo "label lacks the name"; cat "$T/port.prn"; exit 1; }
grep -q "205,00" "$T/port.prn" || { echo "label lacks the price"; cat "$T/port.prn"; exit 1; }
if [ -n "$SHOT" ]; then
    sleep 0.3
    QT_QPA_PLATFORM=xcb "$GRAB" "$SHOT" 240 300
fi
stop
echo "scan e2e: printer-command label at the port"

# 2. A report label through a real CUPS queue that writes PDF files.
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
if [ "$(id -u)" -ne 0 ] || ! command -v cupsd >/dev/null || [ ! -f "$PPD" ] ||
    ! command -v pdftoppm >/dev/null || ! command -v zbarimg >/dev/null; then
    echo "scan e2e: report label skipped (needs root, cups, printer-driver-cups-pdf, poppler-utils, zbar-tools)"
    exit 0
fi
scheduler_up() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }
scheduler_up || { cupsd && STARTED_CUPSD=1; }
wait_for scheduler_up || { echo "cupsd did not start"; exit 1; }
QUEUE=PilvonexE2E$$
lpadmin -p "$QUEUE" -E -v cups-pdf:/ -P "$PPD" 2>/dev/null
OUT=$(getent passwd root | cut -d: -f6)/PDF
mkdir -p "$OUT"
touch "$T/start"
prepare "BARKODPRINTER=$QUEUE"$'\r\n' ""
scan ST00001
newest() { find "$OUT" -name '*.pdf' -newer "$T/start" | head -1; }
has_pdf() { [ -n "$(newest)" ]; }
wait_for has_pdf || { echo "no PDF from the CUPS queue"; lpstat -o || true; exit 1; }
PDF=$(newest)
sleep 0.5
stop
# cups-pdf redraws the text as Type 3 glyphs that pdftotext cannot read back: the page is
# rendered and its barcode decoded instead.
pdftoppm -r 300 -png "$PDF" "$T/page" 2>/dev/null
zbarimg -q "$T"/page*.png 2>/dev/null | grep -q "EAN-13:8690001010010" ||
    { echo "the printed PDF holds no barcode of the article"; exit 1; }
rm -f "$PDF"
echo "scan e2e: report label printed through CUPS"
