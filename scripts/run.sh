#!/usr/bin/env bash
# Installs what is missing, builds the standalone application with the machine-wide
# data (stand-in model container, factory presets) inside the build tree, and starts it.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$top/build}"

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" Velmora_Standalone velmora_data

# The machine-wide data is looked for along XDG_DATA_DIRS, first folder first: put the
# build tree at its head, so that its data wins over an installed copy and nothing
# root-owned is written or needed.
export XDG_DATA_DIRS="$build/share${XDG_DATA_DIRS:+:$XDG_DATA_DIRS}"
exec "$build/Velmora_artefacts/Release/Standalone/Velmora"
