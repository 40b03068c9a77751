#!/usr/bin/env bash
# Starts the real program as a first run does (the demo database, templates and Ayarlar.ini in a
# temporary program folder) under the X server of xvfb-run, scans an article with real X key
# events and checks the labels: the printer-command label in the demo's port file, then (as
# root, with cups-pdf) the report labels through a CUPS scheduler of the test's own that is
# installed but stopped: scripts/setup_printer.sh starts it and adds the PDF queue that the
# demo settings name, the job must reach that queue and its label carry the article's texts
# and barcode. The scheduler is stopped by its process id.
# scan_e2e.sh <pilvonex> <demo.sqlite> <source dir> <grab_screen> [after-scan.png [at-start.png]]
set -euo pipefail
BIN=$1 DB=$2 SRC=$3 GRAB=$4 SHOT=${5:-} SHOT_START=${6:-}
T=$(mktemp -d)
chmod 711 "$T" # the scheduler's filters (user lp) read below it
PID=
CUPS_DIR=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    [ -n "$CUPS_DIR" ] && bash "$SRC/tests/e2e/private_cups.sh" stop "$CUPS_DIR" || true
    rm -rf "$T"
}
trap cleanup EXIT

# prepare <sql on the database copy> : the program folder of a first run
prepare() {
    rm -rf "$T/app" && mkdir -p "$T/app/demo"
    cp "$BIN" "$T/app/pilvonex"
    cp "$DB" "$T/app/demo.sqlite"
    cp "$SRC"/demo/*.fr3 "$SRC"/demo/*.prn "$T/app/demo/"
    cp "$SRC/demo/Ayarlar.ini" "$T/app/Ayarlar.ini"
    [ -z "$1" ] || sqlite3 "$T/app/demo.sqlite" "$1"
}

# Label type 1 ("Raf Etiketi", the one selected at start) printed through another template.
label_file() { echo "UPDATE STOK_BARKOD_DOSYA SET DOSYADI = '$1' WHERE BARKODETIKETID = 1"; }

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
    for _ in $(seq 1 300); do "$@" && return 0; sleep 0.1; done
    return 1
}

# 1. The printer-command label ("Barkod Etiketi", the ZPL template) lands in the port file
#    that the demo settings name, Barkod.prn beside the program.
prepare "$(label_file demo/zpl_50x30.prn)"
scan ST00001 "$SHOT_START"
wait_for test -s "$T/app/Barkod.prn" || { echo "no label at the port"; exit 1; }
grep -q "Caykur Rize Cayi" "$T/app/Barkod.prn" || { echo "label lacks the name"; cat "$T/app/Barkod.prn"; exit 1; }
grep -q "205,00" "$T/app/Barkod.prn" || { echo "label lacks the price"; cat "$T/app/Barkod.prn"; exit 1; }
if [ -n "$SHOT" ]; then
    sleep 0.3
    QT_QPA_PLATFORM=xcb "$GRAB" "$SHOT" 240 300
fi
stop
echo "scan e2e: printer-command label in Barkod.prn"

# 2. Report labels through the test's own CUPS.
if ! command -v pdftotext >/dev/null || ! command -v zbarimg >/dev/null; then
    echo "scan e2e: report labels skipped (needs poppler-utils, zbar-tools)"
    exit 0
fi
CUPS_DIR="$T/cups"
if ! port=$(bash "$SRC/tests/e2e/private_cups.sh" prepare "$CUPS_DIR"); then
    CUPS_DIR=
    echo "scan e2e: report labels skipped (no CUPS scheduler of the test's own)"
    exit 0
fi
export CUPS_SERVER=127.0.0.1:$port CUPS_SERVERROOT=$CUPS_DIR HOME=$T
unset PRINTER LPDEST
export LC_ALL=C # lpstat is read below
lpstat -r | grep -qx "scheduler is not running" || { echo "the scheduler runs before the set-up"; exit 1; }
PILVONEX_CUPSD_ROOT=$CUPS_DIR bash "$SRC/scripts/setup_printer.sh"
unset LC_ALL
lpstat -v PDF | grep -q "cups-pdf:/" || { echo "the set-up left no PDF queue"; exit 1; }

# jobs <queue> : the queue's completed jobs, one "<queue>-<id>" a line
jobs() { LC_ALL=C lpstat -W completed -o "$1" | awk '{print $1}'; }
new_pdf() { find "$CUPS_DIR/pdf" -name '*.pdf' -newer "$T/start" | head -1; }
has_pdf() { [ -n "$(new_pdf)" ]; }

# report <code> <template> <texts...> : the label reaches the PDF queue with these texts
report() {
    local code=$1 template=$2
    shift 2
    touch "$T/start"
    local before
    before=$(jobs PDF | wc -l)
    prepare "$(label_file "$template")"
    scan "$code"
    one_more() { [ "$(jobs PDF | wc -l)" -eq $((before + 1)) ]; }
    wait_for one_more || { echo "the queue PDF did not complete a job for $template"; lpstat -o || true; exit 1; }
    has_pdf || { echo "no PDF from the queue PDF for $template"; exit 1; }
    stop
    local job
    job=$(jobs PDF | sort -t- -k2 -n | tail -1)
    # cups-pdf redraws text as glyphs without a text layer: the texts are read from the document
    # that the queue received, the barcode from the page that cups-pdf wrote.
    local doc
    doc=$(printf '%s/spool/d%05d-001' "$CUPS_DIR" "${job#PDF-}")
    if command -v qpdf >/dev/null; then
        qpdf --check "$doc" >"$T/qpdf.txt" 2>&1 && ! grep -qi warning "$T/qpdf.txt" ||
            { echo "qpdf finds faults in the document of $template:"; cat "$T/qpdf.txt"; exit 1; }
    fi
    pdftotext "$doc" "$T/label.txt"
    for text in "$@"; do
        grep -qF -- "$text" "$T/label.txt" || { echo "$template lacks \"$text\":"; cat "$T/label.txt"; exit 1; }
    done
    rm -f "$T"/page*.png
    pdftoppm -r 300 -png "$(new_pdf)" "$T/page" 2>/dev/null
    zbarimg -q "$T"/page*.png 2>/dev/null | grep -q "EAN-13:8690001010010" ||
        { echo "the PDF of $template holds no barcode of the article"; exit 1; }
    echo "scan e2e: $template printed through the queue PDF ($job)"
}

report ST00001 demo/raf_etiketi.fr3 "Çaykur Rize Çayı 1000 g" "205,00 TL"
report ST00001 demo/indirim_etiketi.fr3 "İNDİRİM" "205,00 TL" "-30,10 TL" "174,90 TL"
