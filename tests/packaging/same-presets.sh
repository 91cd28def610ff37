#!/bin/sh
# Runs make_presets twice with one model container and fails unless both runs wrote
# byte-identical preset files.
# Usage: same-presets.sh MAKE_PRESETS MODEL_FILE
set -eu
tool="$1" model="$2"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-presets-twice.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

"$tool" "$model" "$work/first"
"$tool" "$model" "$work/second"
diff -r "$work/first" "$work/second"
[ -f "$work/first/Default.velmora" ]
echo "both runs wrote the same $(find "$work/first" -name '*.velmora' | wc -l) presets"
