#!/usr/bin/env bash
# Installs missing packages, builds and starts Kalvio.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
exec ./build/kalvio "$@"
