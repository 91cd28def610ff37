#!/bin/sh
# Fails unless every given shared object is marked STATIC_TLS in its dynamic section:
# its thread-locals then live in the block a thread gets when it starts, and the first
# touch on a new host thread allocates nothing.
# Usage: static-tls.sh SHARED_OBJECT...
set -u
status=0

for library in "$@"; do
  if ! flags=$(readelf -d "$library"); then
    echo "cannot read $library" >&2
    status=1
  elif echo "$flags" | grep -q '(FLAGS).*STATIC_TLS'; then
    echo "static TLS: $library"
  else
    echo "not static TLS (a thread-local of the default model allocates per thread): $library" >&2
    status=1
  fi
done

exit $status
