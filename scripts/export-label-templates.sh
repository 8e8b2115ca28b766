#!/usr/bin/env bash
# Exports the label templates from their LibreOffice sources (app/modelli/sorgenti/*.fodt) into
# the PDF forms the program ships (app/modelli/*.pdf), then sets the name fields to automatic
# text size and the label pages' list names to multiline (LibreOffice cannot write either) and
# checks every template's field names.
# Needs soffice, qpdf and python3; the build itself uses the committed PDFs and needs none of them.
#
#   scripts/export-label-templates.sh [SOURCE.fodt ...]    (default: every source)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sources=("$@")
if [ ${#sources[@]} -eq 0 ]; then
    sources=("$root"/app/modelli/sorgenti/*.fodt)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A profile of our own: never the user's, never shared with another run.
soffice -env:UserInstallation="file://$work/profile" --headless \
    --convert-to 'pdf:writer_pdf_Export:{"ExportFormFields":{"type":"boolean","value":"true"}}' \
    --outdir "$work/out" "${sources[@]}" >/dev/null

for source in "${sources[@]}"; do
    name=$(basename "$source" .fodt)
    exported="$work/out/$name.pdf"
    qpdf --qdf --object-streams=disable "$exported" "$work/$name.qdf"
    python3 "$root/scripts/label_template_fields.py" autosize "$work/$name.qdf" "$work/$name.auto.qdf"
    fix-qdf "$work/$name.auto.qdf" >"$work/$name.fixed.qdf"
    qpdf --object-streams=generate --compress-streams=y "$work/$name.fixed.qdf" "$root/app/modelli/$name.pdf"
    qpdf --check "$root/app/modelli/$name.pdf" >/dev/null
    qpdf --json --json-key=acroform "$root/app/modelli/$name.pdf" >"$work/$name.json"
    python3 "$root/scripts/label_template_fields.py" check "$name" "$work/$name.json"
done
