#!/usr/bin/env bash
# The real program's windows under a real window manager: an X server of its own (Xvfb) with
# Openbox, driven by real X key and mouse events (xdotool). Reads back from the window system
# the caption of each window, which window is on top and which one has the keyboard, and
# checks the labels printed meanwhile at the port file.
# windows_e2e.sh <pilvonex> <demo.sqlite> <bench.sqlite> <source dir> <grab_screen> [picture dir]
# With a picture dir, the documentation's screenshots are saved there.
set -euo pipefail
BIN=$1 DB=$2 BENCH=$3 SRC=$4 GRAB=$5 SHOTS=${6:-}
T=$(mktemp -d)
XVFB= WM= PID= SPY=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
    [ -n "$SPY" ] && kill "$SPY" 2>/dev/null || true
    [ -n "$WM" ] && kill "$WM" 2>/dev/null || true
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT
fail() { # to stderr: also from inside $(...)
    echo "windows e2e: $*" >&2
    windows >&2 || true
    tail -n 20 "$T/program.log" >&2 2>/dev/null || true
    exit 1
}

# wait_for <seconds> <command...>: polls until the command succeeds.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# --- the X server and the window manager -------------------------------------------------

# The server takes the first free display number itself and reports it.
# A key held down with xdotool keydown is not repeated within a test step.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ardelay 60000 3>"$T/display" 2>"$T/xvfb.log" &
XVFB=$!
has_display() { [ -s "$T/display" ]; }
wait_for 30 has_display || fail "Xvfb did not start: $(cat "$T/xvfb.log")"
export DISPLAY=":$(head -1 "$T/display")"
mkdir -m 700 "$T/run"
export XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" HOME="$T"
export LC_ALL=C.UTF-8

openbox --config-file "$SRC/tests/e2e/openbox-rc.xml" >"$T/openbox.log" 2>&1 &
WM=$!
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for 30 wm_runs || fail "openbox did not start: $(cat "$T/openbox.log")"

# --- what the window system shows ---------------------------------------------------------

caption() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
windows() { # the visible windows with their captions, for failure reports
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "  window $w: \"$(caption "$w")\""
    done
}
# The visible window whose caption is exactly the text.
window_titled() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(caption "$w")" = "$1" ] && [ "$(xdotool getwindowname "$w")" = "$1" ] &&
            { echo "$w"; return 0; }
    done
    return 1
}
no_window_titled() { ! window_titled "$1" >/dev/null; }
top_window() { # the last of the window manager's stacking list
    local id
    id=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[#,] //')
    printf '%d\n' "$id"
}
viewable() { xwininfo -id "$1" | grep -q "Map State: IsViewable"; }
# The window is shown, stands above every other window and has the keyboard.
on_top() { viewable "$1" && [ "$(top_window)" = "$1" ] && [ "$(xdotool getactivewindow)" = "$1" ]; }

# The window manager's list of windows, one line for each change of it.
stdbuf -oL xprop -root -spy _NET_CLIENT_LIST >"$T/clients" 2>/dev/null &
SPY=$!
clients_seen() { wc -l <"$T/clients"; }
# came_and_went <lines seen before>: since then the list has changed twice at least (a window
# added, and taken away), and now it is as it was.
came_and_went() {
    [ $(($(clients_seen) - $1)) -ge 2 ] && [ "$(tail -n 1 "$T/clients")" = "$(sed -n "$1p" "$T/clients")" ]
}

# expect_window <caption>: waits for the window, which must be on top with the keyboard;
# prints its id.
expect_window() {
    local w=
    find_it() { w=$(window_titled "$1"); }
    wait_for 60 find_it "$1" || fail "no window with the caption \"$1\""
    wait_for 30 on_top "$w" || fail "\"$1\" is not on top with the keyboard (top: $(top_window))"
    echo "$w"
}
expect_gone() { wait_for 30 no_window_titled "$1" || fail "\"$1\" did not close"; }

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; } # client coordinates
shot() { # shot <name> <width> <height>: the top-left corner of the screen
    [ -z "$SHOTS" ] && return 0
    sleep 0.5
    QT_QPA_PLATFORM=xcb "$GRAB" "$SHOTS/$1" "$2" "$3"
}
frame_w() { echo 226; } # 224 and Openbox's borders
frame_h() { echo 303; } # 282, the title bar and the borders

# --- the program --------------------------------------------------------------------------

APP=$T/app
# prepare <database> <extra settings lines>: a program folder; label type 1 prints through the
# ZPL template to the port file Barkod.prn in that folder.
prepare() {
    rm -rf "$APP" && mkdir -p "$APP/demo"
    cp "$BIN" "$APP/pilvonex"
    cp "$1" "$APP/demo.sqlite"
    cp "$SRC"/demo/*.fr3 "$SRC"/demo/*.prn "$APP/demo/"
    sqlite3 "$APP/demo.sqlite" \
        "UPDATE STOK_BARKOD_DOSYA SET DOSYADI = 'demo/zpl_50x30.prn' WHERE BARKODETIKETID = 1"
    printf '[DB]\r\nCONNSTR=Provider=SQLite;Data Source=demo.sqlite\r\nUSERID=%s\r\nDEPOID=2\r\nBARKODPORT=Barkod.prn\r\nPORTSENDTYPE=0\r\nBARKODPRINTER=PDF\r\nBARKODPRINTERINDEX=2\r\n' \
        "$2" >"$APP/Ayarlar.ini"
}
start() {
    # No CUPS scheduler to ask (not the machine's): the printer list cannot be read.
    (cd "$APP" && exec env -u LC_ALL LANG=tr_TR.UTF-8 QT_QPA_PLATFORM=xcb \
        CUPS_SERVER="$T/no-cups" ./pilvonex) >>"$T/program.log" 2>&1 &
    PID=$!
}
stop() {
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    PID=
}
program_ended() { ! kill -0 "$PID" 2>/dev/null; }
LABEL=$APP/Barkod.prn
label_printed() { [ -s "$LABEL" ]; }
# expect_label <text> <what>: the label at the port holds the text.
expect_label() {
    wait_for 60 label_printed || fail "no label for $2"
    grep -q "$1" "$LABEL" || { iconv -f cp1254 -t utf-8 "$LABEL"; fail "the label of $2 lacks \"$1\""; }
    rm -f "$LABEL"
}

MAIN_CAPTION="Tarvo - Pilvonex [KADIKOY]"

# 1. The main window: its caption, and a scan typed into it.
prepare "$DB" 2
start
MAIN=$(expect_window "$MAIN_CAPTION")
shot main-window.png "$(frame_w)" "$(frame_h)"
xdotool type --delay 30 ST00001
xdotool key Return
expect_label "Caykur Rize Cayi" "the scanned article"
shot scan.png "$(frame_w)" "$(frame_h)"
echo "windows e2e: main window \"$MAIN_CAPTION\", a scan prints"

# 2. The article list: Esc closes it, F10 opens it again, and Enter prints the chosen article
# without asking to stop: the Esc that closed the list is no longer down.
for round in 1 2 3; do
    xdotool key F10
    expect_window "Stok Listesi" >/dev/null
    xdotool key Escape
    expect_gone "Stok Listesi"
    wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after Esc"
    xdotool key F10
    expect_window "Stok Listesi" >/dev/null
    xdotool key Down Return
    expect_label "Caykur Rize Cayi" "the article chosen in the list (round $round)"
    no_window_titled "Pilvonex" || fail "a question came up in round $round"
    expect_gone "Stok Listesi"
    wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after the list"
done
echo "windows e2e: the list closed with Esc, opened with F10, Enter prints (3 rounds)"

# Esc held down when a row is taken: the question comes. Esc is let go in another program's
# window, which this program never hears of; after No the next lists print without asking.
xdotool keydown Escape
xdotool key F10
expect_window "Stok Listesi" >/dev/null
xdotool key Down Return
QUESTION=$(expect_window "Pilvonex")
xmessage -geometry +400+300 "Başka bir program" 2>/dev/null &
OTHER=$!
other_active() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = xmessage ]; }
wait_for 30 other_active || fail "the other program has not the keyboard"
xdotool keyup Escape
kill "$OTHER"
wait "$OTHER" 2>/dev/null || true
wait_for 30 on_top "$QUESTION" || fail "the question has not the keyboard back"
xdotool key Tab space # No: the row is taken all the same
expect_label "Caykur Rize Cayi" "the article after the question"
expect_gone "Stok Listesi"
wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after the question"
for round in 1 2; do
    xdotool key F10
    expect_window "Stok Listesi" >/dev/null
    xdotool key Down Return
    expect_label "Caykur Rize Cayi" "the article chosen after the question (round $round)"
    no_window_titled "Pilvonex" || fail "the question came up again in round $round"
done
echo "windows e2e: the question comes only while Esc is down"

# Keys typed at once after the key that opens a window wait until it has the keyboard, and
# reach it in order: a search typed right after F10 (as a scanner types it), Esc right after
# F10, Enter right after the Enter that brings up a message.
for search in "ST00020:Pinar Sut 200 ml" "ST00017:Jacobs Monarch Filtre Kahve" "ST00023:Sutas Sut 1 L" \
    "ST00020:Pinar Sut 200 ml" "ST00017:Jacobs Monarch Filtre Kahve"; do
    xdotool key --delay 0 F10 type --delay 0 "${search%%:*}"
    expect_window "Stok Listesi" >/dev/null
    xdotool key Return # the search for what the box holds
    xdotool key Down Return
    expect_label "${search#*:}" "the search ${search%%:*} typed at once after F10"
    expect_gone "Stok Listesi"
    wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after the search"
done
for round in 1 2 3 4 5; do
    before=$(clients_seen)
    xdotool key --delay 0 F10 Escape
    wait_for 30 came_and_went "$before" || fail "Esc at once after F10 did not close the list (round $round)"
    wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after F10 and Esc"
done
before=$(clients_seen)
xdotool type --delay 0 XX0000
xdotool key --delay 0 Return Return # "Ürün Bulunamadı.!", then its OK
wait_for 30 came_and_went "$before" || fail "Enter at once after the message came did not close it"
wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after the message"
echo "windows e2e: keys typed at once after F10 or Enter reach the list or the message"

if [ -n "$SHOTS" ]; then # the list after a search by name
    xdotool key F10
    expect_window "Stok Listesi" >/dev/null
    xdotool key Tab
    xdotool type --delay 30 su
    xdotool key Return Down Down Down
    shot article-list.png "$(frame_w)" "$(frame_h)"
    xdotool key Escape
    expect_gone "Stok Listesi"
fi

# 3. The settings dialog opened from the main window: on top, with the keyboard, takes the
# typed access code; its question and the user list stand above it.
click "$MAIN" 12 105  # the "Ayarlar" tab
click "$MAIN" 100 14  # the "Program Ayarları" item
click "$MAIN" 120 42  # its button
SETTINGS=$(expect_window "Ayarlar")
xdotool type --delay 30 40953617
shot settings-from-main.png "$(frame_w)" "$(frame_h)"
click "$SETTINGS" 78 158 # "Tamam" of the code panel
shot settings.png "$(frame_w)" "$(frame_h)"
click "$SETTINGS" 110 264 # "Kayıt", only on the unlocked panel
expect_window "Pilvonex" >/dev/null
xdotool key Escape # No
wait_for 30 no_window_titled "Pilvonex" || fail "the question did not close"
wait_for 30 on_top "$SETTINGS" || fail "the settings dialog has not the keyboard after the question"
click "$SETTINGS" 150 105 # the user code box
xdotool key F10
expect_window "Kullanıcı Listesi" >/dev/null
xdotool key Escape
expect_gone "Kullanıcı Listesi"
wait_for 30 on_top "$SETTINGS" || fail "the settings dialog has not the keyboard after the user list"
before=$(clients_seen)
xdotool key --delay 0 F10 Escape
wait_for 30 came_and_went "$before" || fail "Esc at once after F10 did not close the user list"
wait_for 30 on_top "$SETTINGS" || fail "the settings dialog has not the keyboard after F10 and Esc"
click "$SETTINGS" 180 264 # "Kapat"
expect_gone "Ayarlar"
wait_for 30 on_top "$MAIN" || fail "the main window has not the keyboard after the settings"
echo "windows e2e: settings dialog on top, unlocked by the typed code; question and user list above it, F10 and Esc at once close the list"

# The main window's "Kapat" ends the program. The print system cannot be reached (nothing
# listens at CUPS_SERVER): the stored printer keys stay as they are.
click "$MAIN" 12 40   # the "Barkod" tab
click "$MAIN" 126 247 # its "Kapat"
wait_for 30 program_ended || fail "the main window's Kapat did not end the program"
wait "$PID" || fail "the program ended with status $?"
PID=
grep -q $'^BARKODPRINTER=PDF\r$' "$APP/Ayarlar.ini" &&
    grep -q $'^BARKODPRINTERINDEX=2\r$' "$APP/Ayarlar.ini" ||
    { cat -A "$APP/Ayarlar.ini" >&2; fail "Kapat with no print system changed the printer keys"; }
echo "windows e2e: Kapat with the print system unreachable keeps the printer keys"

# 4. Start-up's own dialog, with no main window: the user is not found.
prepare "$DB" 999
start
expect_window "Pilvonex" >/dev/null
xdotool key Return
wait_for 30 no_window_titled "Pilvonex" || fail "the start-up message did not close"
SETTINGS=$(expect_window "Ayarlar")
xdotool type --delay 30 40953617
click "$SETTINGS" 78 158
click "$SETTINGS" 180 264 # "Kapat" of the unlocked panel ends the program
wait_for 30 program_ended || fail "the program did not end after the start-up's settings dialog"
PID=
echo "windows e2e: start-up's settings dialog takes the code and ends the program"

# 5. The list of the 100,000-article database: Ctrl+End reaches the last record of the whole
# result (the first opening of a run lists 100 rows; Enter in the search box lists all). The
# label printed from there is the one that scanning the last article's code prints.
prepare "$BENCH" 2
LAST=$(sqlite3 "$APP/demo.sqlite" "SELECT STOKKODU FROM STOK_MAIN ORDER BY ID DESC LIMIT 1")
start
MAIN=$(expect_window "$MAIN_CAPTION")
xdotool type --delay 30 "$LAST"
xdotool key Return
wait_for 60 label_printed || fail "no label for the scanned code $LAST"
mv "$LABEL" "$T/last.prn"
xdotool key F10
expect_window "Stok Listesi" >/dev/null
xdotool key Return # a search with every box blank: the whole result
xdotool key Down ctrl+End Return
wait_for 120 label_printed || fail "no label after Ctrl+End"
cmp -s "$LABEL" "$T/last.prn" || {
    iconv -f cp1254 -t utf-8 "$LABEL" | grep "FD" | head -2
    fail "Ctrl+End and Enter did not print the last record ($LAST)"
}
stop
echo "windows e2e: Ctrl+End reaches the last of the 100,000 articles"
