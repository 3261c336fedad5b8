#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with the given arguments.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the program runs under Xvfb, and
# without a sound card it plays into silence.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vexo_program
# A machine without a sound card plays into SDL's silent audio driver.
if [ ! -d /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/src/main/vexo "$@"
fi
exec build/src/main/vexo "$@"
