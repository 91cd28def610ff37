#!/bin/sh
# Installs the build into a fresh staging folder, as `cmake --install` with DESTDIR
# does for a package, with the default prefix /usr/local.
# Usage: install-stage.sh BUILD_DIR STAGE_DIR COMPONENT
# Only the named component: its own manifest file leaves the one of a real
# installation from the same build tree as it was.
set -eu
build="$1" stage="$2" component="$3"
rm -rf "$stage"
mkdir -p "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local --component "$component" > "$stage.log"
