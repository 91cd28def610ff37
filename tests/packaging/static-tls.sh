#!/bin/sh
# Fails unless every given shared object is marked STATIC_TLS in its dynamic section
# and reaches none of its own thread-locals through __tls_get_addr.
# - STATIC_TLS: its thread-locals live in the block a thread gets when it starts, so
#   the first touch on a new host thread allocates nothing.
# - Its own thread-locals: a dynamic-model access to one shows as a DTPMOD64
#   relocation without a symbol (the object's own module). On a host thread that was
#   running before the object was loaded, the loader grows that thread's table on
#   the first such access, with malloc. A named one is another library's thread-local.
# Usage: static-tls.sh SHARED_OBJECT...
set -u
status=0

for library in "$@"; do
  if ! flags=$(readelf -d "$library") || ! relocations=$(readelf -rW "$library"); then
    echo "cannot read $library" >&2
    status=1
    continue
  fi

  if ! echo "$flags" | grep -q '(FLAGS).*STATIC_TLS'; then
    echo "not static TLS (a thread-local of the default model allocates per thread): $library" >&2
    status=1
    continue
  fi

  # The info field's upper half is the symbol index; 0 is the object itself.
  own=$(echo "$relocations" | awk '$3 == "R_X86_64_DTPMOD64" && substr($2, 1, 8) == "00000000" { print "  " $1 }')

  if [ -n "$own" ]; then
    echo "reaches its own thread-locals through __tls_get_addr (compile the file that holds them with -ftls-model=initial-exec): $library" >&2
    echo "  DTPMOD64 relocations without a symbol, at:" >&2
    echo "$own" >&2
    status=1
  else
    echo "static TLS: $library"
  fi
done

exit $status
