#!/bin/sh
# Removes the staged installation with scripts/uninstall.sh and fails if it left
# any file behind; then removes the staging folder itself. On the way it checks the
# script's refusals: extra arguments remove nothing, and a prefix that holds nothing
# of Velmora's is reported as a failure.
# Usage: uninstall-stage.sh SOURCE_DIR STAGE_DIR
set -eu
source="$1" stage="$2"
uninstall="$source/scripts/uninstall.sh"
[ -d "$stage/usr/local" ] || { echo "no staged installation in $stage" >&2; exit 1; }

fail() { echo "$1" >&2; rm -rf "$stage" "$stage.log" "$stage.refusal"; exit 1; }

if DESTDIR="$stage" "$uninstall" /usr/local /usr 2> "$stage.refusal"; then
  fail "the uninstall script accepted two prefixes"
fi
grep -q "^usage: " "$stage.refusal" || fail "the refusal of two prefixes shows no usage line"
[ -f "$stage/usr/local/bin/Velmora" ] || fail "the refused call removed files"

DESTDIR="$stage" "$uninstall" /usr/local
left=$(find "$stage" -type f | head -n 20)

if DESTDIR="$stage" "$uninstall" /usr/local 2> "$stage.refusal"; then
  fail "the uninstall script succeeded with nothing of Velmora's under the prefix"
fi
grep -q "nothing of Velmora's was found" "$stage.refusal" || fail "the empty prefix was not reported: $(cat "$stage.refusal")"

rm -rf "$stage" "$stage.log" "$stage.refusal"

if [ -n "$left" ]; then
  echo "the uninstall script left these files:" >&2
  echo "$left" >&2
  exit 1
fi
