#!/usr/bin/env bash
# Removes what `cmake --install` put in place: the plug-in bundles, the standalone
# application, the model container and factory presets, the desktop entry and icon.
# Your own kits and samples (~/.local/share/Tarnwick/Velmora) are left alone.
# Usage: scripts/uninstall.sh [PREFIX]   (default /usr/local; DESTDIR is honoured)
# Run it as the user that installed, usually root: sudo scripts/uninstall.sh
# Exits non-zero, having removed nothing, when nothing of Velmora's is under the prefix.
set -euo pipefail

usage="usage: scripts/uninstall.sh [PREFIX]   (default /usr/local; DESTDIR is honoured)"

if [ $# -gt 1 ]; then
  echo "uninstall: one prefix at most" >&2
  echo "$usage" >&2
  exit 2
fi

prefix="${1:-/usr/local}"
case "$prefix" in
  /*) ;;
  *) echo "uninstall: the prefix must be an absolute path: $prefix" >&2; echo "$usage" >&2; exit 2 ;;
esac
root="${DESTDIR:-}${prefix%/}"
removed=0

remove() {
  if [ -e "$1" ] || [ -L "$1" ]; then
    rm -rf -- "$1"
    echo "removed $1"
    removed=$((removed + 1))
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

if [ "$removed" -eq 0 ]; then
  echo "uninstall: nothing of Velmora's was found under $root (installed with another prefix?)" >&2
  exit 1
fi
