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
