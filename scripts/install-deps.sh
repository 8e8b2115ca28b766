#!/usr/bin/env bash
# Installs everything the program, its tests and its peer checks need on Debian 12.
# Runs as root, or through sudo when started by another user.
set -euo pipefail

packages=(
    # toolchain and test frameworks
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    # libraries the program links
    zlib1g-dev libssl-dev qt6-base-dev libgsf-1-dev libxml2-dev libcurl4-openssl-dev
    libfontconfig-dev fontconfig libfreetype-dev fonts-urw-base35 fonts-dejavu-core fonts-liberation
    xdg-utils tzdata locales
    # Qt's own texts in Italian (qtbase_it: standard buttons, the file dialog)
    qt6-translations-l10n
    # pictures a report embeds: JPEG and PNG headers, GIF converted to PNG
    libjpeg-dev libpng-dev libgif-dev
    # the icon theme whose pictures the tool bars and menus use where the desktop names none
    adwaita-icon-theme
    # Firebird 3: client library and the embedded engine for local files
    firebird3.0-server-core firebird-dev firebird3.0-utils
    # peers the tests compare against
    openssl jq qpdf poppler-utils mupdf-tools pdftk-java libreoffice-writer-nogui libreoffice-calc-nogui unrtf
    libxml2-utils
    # the independent decryptor the encrypted workbooks are checked against (msoffcrypto-tool)
    python3-msoffcrypto-tool
    # the library the benchmark's page-walk peer driver links
    libqpdf-dev
    # source of the Adobe Glyph List for scripts/gen_glyphlist.py (the generated table is committed)
    python3-fonttools
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -q
as_root apt-get install -y -q --no-install-recommends "${packages[@]}"

# The Italian locale, so that tests can show that the engines' number texts ignore a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
    as_root sed -i 's/^# *\(it_IT\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    as_root locale-gen
fi
