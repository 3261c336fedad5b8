#!/usr/bin/env bash
# Checks that every game function in a linked binary has room for the 12-byte entry
# redirect the mod system writes: the next code symbol must start at least 12 bytes
# after the function's entry. Prints each function that lacks the room and fails.
set -euo pipefail
binary=$1

nm -n -S -C --defined-only "$binary" | awk '
  function hex(text,    i, value) {
    value = 0
    for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
    return value
  }
  # Keep code symbols only: "address [size] type name".
  {
    type = (NF >= 4 && length($2) == 16) ? $3 : $2
    if (type !~ /^[TtWw]$/) next
    address = hex($1)
    name = $0
    sub(/^[0-9a-f]+ ([0-9a-f]+ )?[TtWw] /, "", name)
    if (count > 0 && address == addresses[count]) next
    addresses[++count] = address
    names[count] = name
  }
  END {
    bad = 0
    checked = 0
    for (i = 1; i < count; ++i) {
      if (names[i] !~ /^game::/) continue
      ++checked
      room = addresses[i + 1] - addresses[i]
      if (room < 12) {
        printf "%s: only %d bytes before %s\n", names[i], room, names[i + 1]
        bad = 1
      }
    }
    if (checked == 0) { print "no game functions found"; exit 1 }
    printf "%d game functions have room for the entry redirect\n", checked
    exit bad
  }'
