#!/usr/bin/env bash
# Makes the golden table of number and date-time formatting with Free Pascal's SysUtils, the
# reference that platform/format is tested against. Run once when the table needs new cases;
# the table is committed, so the build and the tests never need fpc.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v fpc >/dev/null || { echo "fpc (Free Pascal) is needed to make the table" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp scripts/golden/format_golden.pas "$work/"
(cd "$work" && fpc -O1 -v0 format_golden.pas >/dev/null)
"$work/format_golden" platform/format/testdata/format_golden.tsv
echo "wrote platform/format/testdata/format_golden.tsv ($(wc -l <platform/format/testdata/format_golden.tsv) lines, fpc $(fpc -iV))"
