#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail
PACKAGES=(
    build-essential cmake ninja-build pkg-config python3 clang clang-format libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev libzint-dev libharfbuzz-dev libcups2-dev cups-bsd
    unixodbc-dev tdsodbc odbc-postgresql postgresql
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool openbox x11-utils libxcb1-dev zbar-tools poppler-utils qpdf sqlite3
    fonts-dejavu-core fonts-urw-base35
    cups printer-driver-cups-pdf qt6-translations-l10n
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
