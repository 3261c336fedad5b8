#!/usr/bin/env bash
# scripts/run.sh with stand-ins for the package check, CMake and xvfb-run in PATH: what it
# hands to CMake for each VEXO_GAME_DIGEST, and the virtual screen it starts the program on.
set -uo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
cat > "$work/bin/cmake" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >> "$STUB_LOG/cmake"
STUB
cat > "$work/bin/xvfb-run" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" > "$STUB_LOG/xvfb-run"
STUB
chmod +x "$work/bin/"*

passed=0
failed=0
check() {  # description, command...
  local description="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $description"
  fi
}

# Runs run.sh with the digest (unset when "unset"); leaves its status in $status and the
# stand-ins' records in $STUB_LOG.
run() {
  export STUB_LOG="$work/log_$RANDOM$RANDOM"
  mkdir "$STUB_LOG"
  if [ "$1" = unset ]; then
    env -u VEXO_GAME_DIGEST -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" \
      bash "$repo/scripts/run.sh" > "$STUB_LOG/out" 2>&1
  else
    env -u DISPLAY -u WAYLAND_DISPLAY VEXO_GAME_DIGEST="$1" PATH="$work/bin:$PATH" \
      bash "$repo/scripts/run.sh" > "$STUB_LOG/out" 2>&1
  fi
  status=$?
}

for digest in 0123456789ABCDEF 0123456789abcdef; do
  run "$digest"
  check "$digest is built in" grep -qx -- "-DVEXO_GAME_DIGEST=$digest" "$STUB_LOG/cmake"
  check "$digest: the program starts" test "$status" -eq 0
done

for digest in "" unset; do
  run "$digest"
  # Given empty, so that a digest an earlier run built in is cleared.
  check "no digest ($digest) builds without one" grep -qx -- "-DVEXO_GAME_DIGEST=" "$STUB_LOG/cmake"
done

for digest in 0123456789abcde 0123456789abcdef0 0x23456789abcdef 0123456789abcdeg "0123456789abcdef;x" "-DX=1"; do
  run "$digest"
  check "'$digest' is refused" test "$status" -eq 2
  check "'$digest' is named" grep -qF -- "not: $digest" "$STUB_LOG/out"
  check "'$digest' reaches no build" test ! -e "$STUB_LOG/cmake"
done

# The default window is 1600 x 1200, centred: the virtual screen must hold it.
run unset
screen=$(grep -A1 -x -- -s "$STUB_LOG/xvfb-run" | tail -1 | sed -n 's/^-screen 0 \([0-9]*\)x\([0-9]*\)x.*/\1 \2/p')
read -r width height <<< "${screen:-0 0}"
check "the screen ($screen) holds a 1600x1200 window" test "$width" -ge 1600 -a "$height" -ge 1200

echo "run.sh: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
