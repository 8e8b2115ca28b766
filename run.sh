#!/usr/bin/env bash
# Installs the dependencies, builds the program (only the program: the tests and the benchmark
# are built by ./test.sh) and starts it from its program folder. The build assembles the folder
# (build/app/program) and creates dati/PELORIX.FDB there when it is missing; an existing database
# is never replaced.
set -euo pipefail
cd "$(dirname "$0")"

if [ "${SELVANTO_SKIP_INSTALL:-}" != 1 ]; then
    scripts/install-deps.sh
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target selvanto_program_folder

program=build/app/program/selvanto
if [ ! -x "$program" ]; then
    echo "The build did not produce $program." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "Selvanto is built in build/app/program but opens windows: start it from a graphical" >&2
    echo "session (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    exit 1
fi
exec "$program"
