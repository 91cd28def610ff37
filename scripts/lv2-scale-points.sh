#!/bin/sh
# Gives every scale point of an LV2 bundle's dsp.ttl its value in the parameter's own
# units. The framework's LV2 helper writes the points of a stepped parameter at
# normalised values (i / (steps - 1)) while it declares the range, and hosts send
# values, in plain units: a host then sets Group 1 where it shows "Group 4". Stepped
# parameters (choices, on/off) step by 1 from their minimum, so point i is
# minimum + i. Every other line stays as the helper wrote it, and a second run changes
# nothing. It fails, changing nothing, where the last point would not land on the
# declared maximum.
# Usage: lv2-scale-points.sh DSP_TTL (run by the build after the helper writes it)
set -eu

ttl="$1"
fixed="$ttl.plain-points"

awk '
  function fail(why) { printf "lv2-scale-points.sh: %s: %s\n", subject, why > "/dev/stderr"; exit 1 }
  /^plug:/                { subject = $1; minimum = ""; maximum = ""; index_ = -1 }
  /^\tlv2:minimum /       { minimum = $2 + 0 }
  /^\tlv2:maximum /       { maximum = $2 + 0 }
  /^\tlv2:scalePoint /    { if (minimum == "" || maximum == "") fail("scale points before the range"); index_ = 0 }
  /^\t\trdf:value / && index_ >= 0 {
    sub(/rdf:value [^ ;]+/, "rdf:value " (minimum + index_))
    last = minimum + index_
    ++index_
  }
  /^\t\] \.$/ && index_ >= 0 {
    if (last != maximum) fail("its " index_ " points do not step by 1 from " minimum " to " maximum)
    index_ = -1
  }
  { print }
' "$ttl" > "$fixed" || { rm -f "$fixed"; exit 1; }

if cmp -s "$ttl" "$fixed"; then
  rm -f "$fixed"
else
  mv "$fixed" "$ttl"
fi
