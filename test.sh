#!/usr/bin/env bash
# Installs missing packages, builds and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cd build
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)"
