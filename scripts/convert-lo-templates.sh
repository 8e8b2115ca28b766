#!/usr/bin/env bash
# Converts the report engine's LibreOffice test templates (rtfreport/testdata/lo_*.fodt) to RTF
# with the installed LibreOffice, beside their sources. Run from the repository root.
set -euo pipefail
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
cd rtfreport/testdata
for source in lo_*.fodt; do
    soffice -env:UserInstallation=file://"$profile" --headless --convert-to rtf "$source" >/dev/null
done
