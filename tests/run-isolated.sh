#!/bin/sh
# Runs one test program in a fresh temporary home: HOME and the XDG data, data-dirs
# and config folders all point inside it, and it is removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/velmora-test.XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT INT TERM

mkdir -p "$root/home" "$root/data" "$root/common" "$root/config"
export HOME="$root/home"
export XDG_DATA_HOME="$root/data"
export XDG_DATA_DIRS="$root/common"
export XDG_CONFIG_HOME="$root/config"
export VELMORA_TEST_HOME="$root"

"$@"
status=$?

# A crash ends the program without a word of where; the crash handler wrote it down.
if [ "$status" -ne 0 ]; then
  find "$root" -name crash.dmp | while read -r log; do
    echo "run-isolated.sh: the program crashed; its crash log ($log):" >&2
    tr '\000' '\n' < "$log" >&2
  done
fi

exit "$status"
