#!/bin/sh
# Fails unless the built standalone runs the program's own application class, which
# keeps its settings file in the settings folder, and not the framework's, which puts
# it in ~/.config whatever XDG_CONFIG_HOME says. A define that never reached the
# wrapper's target would build and link the framework's class without a word.
# Usage: own-standalone-app.sh STANDALONE_BINARY
set -u
binary="$1"

if ! symbols=$(nm -C "$binary"); then
  echo "cannot read the symbols of $binary" >&2
  exit 1
fi

if echo "$symbols" | grep -q 'juce::StandaloneFilterApp'; then
  echo "the framework's standalone application is linked into $binary" >&2
  exit 1
fi

if ! echo "$symbols" | grep -q 'StandaloneApp::initialise'; then
  echo "the program's own standalone application is missing from $binary" >&2
  exit 1
fi

echo "own standalone application: $binary"
