#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with the given arguments.
# VEXO_GAME_DIGEST (16 hexadecimal digits, the XXH3-64 digest of the supported cartridge
# image) is built into the program; without it the program accepts no image.
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the program runs under Xvfb, and
# without a sound card it plays into silence.
set -euo pipefail
cd "$(dirname "$0")/.."

digest="${VEXO_GAME_DIGEST:-}"
if [ -n "$digest" ] && ! [[ "$digest" =~ ^[0-9A-Fa-f]{16}$ ]]; then
  echo "VEXO_GAME_DIGEST must be 16 hexadecimal digits (the XXH3-64 digest of the supported cartridge image), not: $digest" >&2
  exit 2
fi

bash scripts/setup.sh
# Given every time, so that an empty digest also clears one an earlier run built in.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_GAME_DIGEST="$digest"
cmake --build build -j "$(nproc)" --target vexo_program
# Started here, the program reads this folder's assets: the faces that the build makes or takes
# from a package are linked in beside the project's own files (git ignores the links).
mkdir -p assets/promptfont
ln -sfn ../../build/assets/promptfont/promptfont.ttf assets/promptfont/promptfont.ttf
ln -sfn ../build/assets/NotoEmoji-Regular.ttf assets/NotoEmoji-Regular.ttf
# A machine without a sound card plays into SDL's silent audio driver.
if [ ! -d /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The virtual screen holds the default 1600 x 1200 window, centred, with room to spare.
  exec xvfb-run -a -s "-screen 0 2560x1600x24" build/src/main/vexo "$@"
fi
exec build/src/main/vexo "$@"
