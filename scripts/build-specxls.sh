#!/usr/bin/env bash
# Builds the workbook layout description doc/specxls/specxls.pdf from doc/specxls/specxls.html and
# the example workbook doc/specxls/esempio_liste.xls from doc/specxls/esempio_liste.fods, with
# LibreOffice headless under a profile of its own. Both results are committed; the build copies
# them beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_soffice() {
    soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "$@" \
        > "$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
}
run_soffice --infilter="HTML (StarWriter)" --convert-to pdf:writer_pdf_Export --outdir "$work" \
    doc/specxls/specxls.html
run_soffice --convert-to xls --outdir "$work" doc/specxls/esempio_liste.fods
for f in specxls.pdf esempio_liste.xls; do
    if [ ! -s "$work/$f" ]; then
        cat "$work/soffice.log" >&2
        echo "build-specxls: LibreOffice wrote no $f" >&2
        exit 1
    fi
done
qpdf --check "$work/specxls.pdf" > /dev/null
cp "$work/specxls.pdf" "$work/esempio_liste.xls" doc/specxls/
echo "Wrote doc/specxls/specxls.pdf and doc/specxls/esempio_liste.xls"
