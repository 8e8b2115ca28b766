#!/usr/bin/env bash
# Builds the user manual doc/manuale/manuale.pdf from its source doc/manuale/manuale.html: draws
# the pictures of the windows with the program's own tool on the offscreen platform (no display
# needed), then converts the page with LibreOffice headless under a profile of its own, and
# checks the result with qpdf. The PDF is committed; the build copies it beside the program.
#
#   scripts/build-manual.sh [BUILD_DIR]        (default: build, configured by scripts/build.sh)
#   scripts/build-manual.sh --no-pictures      (keeps the committed pictures)
set -euo pipefail
cd "$(dirname "$0")/.."

pictures=1
build=build
for arg in "$@"; do
    case "$arg" in
        --no-pictures) pictures=0 ;;
        *) build=$arg ;;
    esac
done

if [ "$pictures" = 1 ]; then
    cmake --build "$build" --target selvanto-manual-pictures
    "$build/app/selvanto-manual-pictures" doc/manuale/immagini app/database/schema.sql app/database/comuni.tsv
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The HTML filter of Writer (not Writer/Web) gives pages, numbered chapters as headings and
# bookmarks in the PDF.
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
    --infilter="HTML (StarWriter)" --convert-to pdf:writer_pdf_Export --outdir "$work" \
    doc/manuale/manuale.html > "$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
if [ ! -s "$work/manuale.pdf" ]; then
    cat "$work/soffice.log" >&2
    echo "build-manual: LibreOffice wrote no PDF" >&2
    exit 1
fi
qpdf --check "$work/manuale.pdf" > /dev/null
cp "$work/manuale.pdf" doc/manuale/manuale.pdf
echo "Wrote doc/manuale/manuale.pdf ($(pdfinfo doc/manuale/manuale.pdf | awk '/^Pages:/ {print $2}') pages)"
