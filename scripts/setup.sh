#!/usr/bin/env bash
# Installs what is missing to build Kalvio (Debian 12), then configures and builds into build/
# (or $KALVIO_BUILD_DIR) with $KALVIO_JOBS jobs (default: one per core). Arguments go to the CMake
# configuration, e.g. -DKALVIO_WERROR=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make qt6-base-dev qt6-base-private-dev qt6-charts-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
          libqt6opengl6-dev libqt6sql6-sqlite libgl-dev
          libsqlite3-dev  # typed reads on the Qt driver's own SQLite connection
          fonts-symbola  # the timeline's pause sign "⏸", which DejaVu lacks
          python3  # runs the script components of the tests
          python3-jsonschema  # only checks STIX exports in the tests
          zip unzip)  # only make and check the sample archives of the tests
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

jobs=${KALVIO_JOBS:-$(nproc 2>/dev/null || echo 2)}
build_dir=${KALVIO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j"$jobs"
