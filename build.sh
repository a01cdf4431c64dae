#!/usr/bin/env bash
# One entry point for every set-up, build and test step.
#   ./build.sh run            install what is missing, build, run the player's main job
#   ./build.sh test [--fast]  install, build, run every test (and again under ASan/UBSan unless --fast)
#   ./build.sh fuzz [TARGET|all] [SECONDS]   build the fuzz targets with libFuzzer, run them side by side
#   ./build.sh bench [NAME]   build and run the benchmarks, or only the program NAME
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

# Every Debian package the build, the tests and the tools need, in one list.
packages=(
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev
  libglm-dev libeigen3-dev libmuparser-dev libmeshoptimizer-dev libembree-dev libglu1-mesa-dev
  libyuv-dev libimagequant-dev libstb-dev libturbojpeg0-dev python3 python3-shapely python3-scipy python3-numpy
  imagemagick ffmpeg libavcodec-dev libavutil-dev libswscale-dev libsdl2-image-dev
  libbullet-dev libqhull-dev qhull-bin libcgal-dev libboost-graph-dev libode-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation fonts-wqy-microhei xvfb libxkbcommon-dev libx11-dev
  libharfbuzz-bin libharfbuzz-dev python3-pil
  xdotool x11-utils
  libfcl-dev
  libopenal-dev libsndfile1-dev sox valgrind
  libgl-dev libegl-dev libgl1-mesa-dri
  libirrlicht-dev
  libopencv-dev
)

jobs=$(nproc)

log() { printf '== %s\n' "$*" >&2; }

install_missing() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    log "missing Debian packages: ${missing[*]}"
    log "install them as root: apt-get install ${missing[*]}"
    exit 1
  fi
  log "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure DIR [cmake options...]; builds the tree and prints how long it took.
build_tree() {
  local dir=$1; shift
  local started=$SECONDS
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  log "build of $dir took $((SECONDS - started)) s"
}

run_tests() {
  local dir=$1
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

# Without a display: SDL's offscreen video, silent sound, software GL. With
# one, SDL, GL and OpenAL keep their defaults.
headless_environment() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
    export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
  fi
}

command=${1:-}
[ $# -gt 0 ] && shift
fast=0
for argument in "$@"; do
  [ "$argument" = "--fast" ] && fast=1
done

case "$command" in
  run)
    install_missing
    build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOX_WERROR=ON
    headless_environment
    exec ./build/bin/Player "$@"
    ;;
  test)
    install_missing
    headless_environment
    build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOX_WERROR=ON
    if [ $fast -eq 1 ]; then
      run_tests build
    else
      run_tests build
      build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DOX_SANITIZE=ON -DOX_BENCH=OFF \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
      log "the same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
      run_tests build-asan
    fi
    ;;
  fuzz)
    install_missing
    build_tree build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOX_FUZZ=ON -DOX_TESTS=OFF -DOX_BENCH=OFF \
      -DOX_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    exec fuzz/campaign.sh build-fuzz "${1:-all}" "${2:-60}"
    ;;
  bench)
    install_missing
    build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOX_WERROR=ON
    # With a name, only that program runs (and any arguments after the name go to it).
    name=${1:-}
    [ $# -gt 0 ] && shift
    ran=0
    for binary in build/bench/*; do
      [ -f "$binary" ] && [ -x "$binary" ] || continue  # CMake keeps its own files beside the programs
      [ -n "$name" ] && [ "$(basename "$binary")" != "$name" ] && continue
      log "$(basename "$binary")"
      "$binary" "$@"
      ran=1
    done
    if [ $ran -eq 0 ] && [ -n "$name" ]; then
      log "no benchmark program $name in build/bench"
      exit 2
    fi
    ;;
  *)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
