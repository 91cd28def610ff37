#!/bin/sh
# Removes the staged installation with scripts/uninstall.sh and fails if it left
# any file behind; then removes the staging folder itself.
# Usage: uninstall-stage.sh SOURCE_DIR STAGE_DIR
set -eu
source="$1" stage="$2"
[ -d "$stage/usr/local" ] || { echo "no staged installation in $stage" >&2; exit 1; }

DESTDIR="$stage" "$source/scripts/uninstall.sh" /usr/local
left=$(find "$stage" -type f | head -n 20)
rm -rf "$stage" "$stage.log"

if [ -n "$left" ]; then
  echo "the uninstall script left these files:" >&2
  echo "$left" >&2
  exit 1
fi
