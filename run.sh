#!/usr/bin/env bash
# Installs missing packages, builds and starts Kalvio. Warnings never stop this build: a newer
# compiler may warn where the tested one does not.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh -DKALVIO_WERROR=OFF -DKALVIO_SANITIZE=OFF -DKALVIO_DEBUG_INFO=ON
exec ./build/kalvio "$@"
