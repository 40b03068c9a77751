#!/usr/bin/env bash
# Installs what is missing, builds, makes sure that a PDF printer queue exists (CUPS and
# cups-pdf, scripts/setup_printer.sh), puts the demo database, settings and templates beside
# the program when absent, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target pilvonex demo_db
bash scripts/setup_printer.sh ||
    echo "run: no PDF printer queue; report labels will say that no printer can be used" >&2
APP=build/pilvonex
DIR=$(dirname "$APP")
[ -f "$DIR/demo.sqlite" ] || cp build/db/demo.sqlite "$DIR/demo.sqlite"
mkdir -p "$DIR/demo"
for f in demo/*.fr3 demo/*.prn demo/Ayarlar.ini; do
    [ -f "$f" ] && { [ -f "$DIR/$f" ] || cp "$f" "$DIR/$f"; }
done
[ -f "$DIR/Ayarlar.ini" ] || cp demo/Ayarlar.ini "$DIR/Ayarlar.ini"
cd "$DIR" && exec ./pilvonex
