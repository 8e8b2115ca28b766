#!/usr/bin/env bash
# Installs the dependencies, builds the program and starts it from its program folder. The build
# assembles the folder (build/app/program) and creates dati/PELORIX.FDB there when it is missing;
# an existing database is never replaced.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${SELVANTO_SKIP_INSTALL:-}" != 1 ]; then
    scripts/install-deps.sh
fi
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

program=build/app/program/selvanto
if [ ! -x "$program" ]; then
    echo "The build did not produce $program." >&2
    exit 1
fi
exec "$program"
