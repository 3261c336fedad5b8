#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang-format mold
  # the libFuzzer harnesses of the mod translator's symbol-file reader and of the display-list
  # walk (separate clang builds)
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # libraries
  libsdl2-dev nlohmann-json3-dev libfmt-dev libxxhash-dev libconcurrentqueue-dev
  libzstd-dev libstb-dev libfreetype-dev libimgui-dev libzip-dev zlib1g-dev
  libasmjit-dev librsvg2-dev zenity fonts-dejavu-core libglm-dev
  # the UI's faces: the button-glyph face is made at build time with fontTools from DejaVu's
  # letters; Symbola's outlines serve as the fallback face
  python3-fonttools fonts-symbola
  # graphics: lavapipe is a real Vulkan device on the CPU
  libvulkan-dev libvulkan-volk-dev mesa-vulkan-drivers glslc libshaderc-dev spirv-headers
  spirv-tools
  vulkan-validationlayers
  # the Direct3D 12 back end runs over Vulkan through vkd3d
  libvkd3d-dev libvkd3d-utils1
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
