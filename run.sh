#!/usr/bin/env bash
# Installs what is missing, builds Nodra (Release) into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNODRA_BUILD_TESTS=OFF -DNODRA_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$jobs" --target nodra
exec ./build/nodra "$@"
