#!/bin/sh
# Moves each given library of the build aside in turn and checks that the install
# then refuses the bundle: it fails, names the missing file, and puts nothing into a
# fresh DESTDIR. Each library goes back in every outcome; one that a killed earlier
# run left aside goes back first.
# Usage: install-refuses.sh BUILD_DIR WORK_DIR COMPONENT LIBRARY...
set -u
build="$1" work="$2" component="$3"
shift 3

moved=""
restore() {
  if [ -n "$moved" ] && [ -e "$moved.aside" ]; then
    mv -f "$moved.aside" "$moved"
  fi
  moved=""
}
trap restore EXIT
trap 'exit 1' HUP INT TERM

fail() { echo "$1" >&2; exit 1; }

for library in "$@"; do
  if [ -e "$library.aside" ]; then
    if [ -e "$library" ]; then rm -f "$library.aside"; else mv "$library.aside" "$library"; fi
  fi
done

for library in "$@"; do
  [ -f "$library" ] || fail "no $library: build the plug-ins first"
  dest="$work/destdir"
  rm -rf "$work"
  mkdir -p "$dest"

  moved="$library"
  mv "$library" "$library.aside"

  if DESTDIR="$dest" cmake --install "$build" --prefix /usr/local --component "$component" > "$work/install.log" 2>&1; then
    fail "the install succeeded without $library"
  fi

  restore
  [ -f "$library" ] || fail "$library was not put back"

  # The message may be wrapped between words, never inside the path.
  grep -qF "$library" "$work/install.log" || fail "the refusal does not name $library: $(cat "$work/install.log")"

  left=$(find "$dest" -mindepth 1 | head -n 20)
  [ -z "$left" ] || fail "the refused install put files into DESTDIR without $library:
$left"

  echo "refused without $library"
done

rm -rf "$work"
