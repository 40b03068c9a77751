#!/usr/bin/env bash
# Starts the real program on a temporary program folder under the X server of xvfb-run, scans
# an article with real X key events and checks the label at the port file.
# scan_e2e.sh <pilvonex> <demo.sqlite> <source dir> <grab_screen> [after-scan.png [at-start.png]]
set -euo pipefail
BIN=$1 DB=$2 SRC=$3 GRAB=$4 SHOT=${5:-} SHOT_START=${6:-}
T=$(mktemp -d)
PID=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT

cp "$BIN" "$T/pilvonex"
cp "$DB" "$T/demo.sqlite"
mkdir "$T/demo"
cp "$SRC"/demo/*.fr3 "$SRC"/demo/*.prn "$T/demo/" 2>/dev/null || true
# The shelf label (the first label type) prints through the ZPL template here.
sqlite3 "$T/demo.sqlite" "UPDATE STOK_BARKOD_DOSYA SET DOSYADI = 'demo/zpl_50x30.prn' WHERE BARKODETIKETID = 1"
printf '[DB]\r\nCONNSTR=Provider=SQLite;Data Source=demo.sqlite\r\nUSERID=2\r\nDEPOID=2\r\nBARKODPORT=%s\r\nPORTSENDTYPE=0\r\n' \
    "$T/port.prn" >"$T/Ayarlar.ini"

cd "$T"
LANG=tr_TR.UTF-8 LC_ALL= QT_QPA_PLATFORM=xcb ./pilvonex &
PID=$!
WID=$(timeout 30 xdotool search --sync --onlyvisible --name "Tarvo - Pilvonex \[KADIKOY\]" | head -1)
[ -n "$WID" ] || { echo "main window did not appear"; exit 1; }
xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
sleep 0.5
if [ -n "$SHOT_START" ]; then
    QT_QPA_PLATFORM=xcb "$GRAB" "$SHOT_START" 240 300
fi
xdotool type --delay 20 "ST00001"
xdotool key Return

for _ in $(seq 1 100); do
    [ -s "$T/port.prn" ] && break
    sleep 0.1
done
[ -s "$T/port.prn" ] || { echo "no label at the port"; exit 1; }
grep -q "Caykur Rize Cayi" "$T/port.prn" || { echo "label lacks the article name"; cat "$T/port.prn"; exit 1; }
grep -q "205,00" "$T/port.prn" || { echo "label lacks the price"; cat "$T/port.prn"; exit 1; }
if [ -n "$SHOT" ]; then
    sleep 0.3
    QT_QPA_PLATFORM=xcb "$GRAB" "$SHOT" 240 300
fi
kill "$PID"
wait "$PID" 2>/dev/null || true
PID=
echo "scan e2e: label printed"
