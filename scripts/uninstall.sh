#!/usr/bin/env bash
# Removes what `cmake --install` put in place: the plug-in bundles, the standalone
# application, the model container and factory presets, the desktop entry and icon.
# Your own kits and samples (~/.local/share/Tarnwick/Velmora) are left alone.
# Usage: scripts/uninstall.sh [PREFIX]   (default /usr/local; DESTDIR is honoured)
# Run it as the user that installed, usually root: sudo scripts/uninstall.sh
set -euo pipefail

prefix="${1:-/usr/local}"
case "$prefix" in
  /*) ;;
  *) echo "uninstall: the prefix must be an absolute path: $prefix" >&2; exit 2 ;;
esac
root="${DESTDIR:-}${prefix%/}"

remove() {
  if [ -e "$1" ] || [ -L "$1" ]; then
    rm -rf -- "$1"
    echo "removed $1"
  fi
}

remove "$root/lib/vst3/Velmora.vst3"
remove "$root/lib/lv2/Velmora.lv2"
remove "$root/bin/Velmora"
remove "$root/share/Tarnwick/Velmora"
remove "$root/share/applications/velmora.desktop"
remove "$root/share/icons/hicolor/256x256/apps/velmora.png"

# The maker's folder goes too when nothing else of the maker's is in it.
rmdir --ignore-fail-on-non-empty -- "$root/share/Tarnwick" 2>/dev/null || true
