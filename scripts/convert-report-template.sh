#!/usr/bin/env bash
# Converts the list report's source (app/program/report.fodt) to the report.rtf shipped beside
# the program, with the installed LibreOffice. Run from the repository root after editing the
# source; the .rtf is kept in the repository, so a build needs no office suite.
set -euo pipefail
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
cd app/program
soffice -env:UserInstallation=file://"$profile" --headless --convert-to rtf report.fodt >/dev/null
