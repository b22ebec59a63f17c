#!/usr/bin/env bash
# Sets up, builds and starts the main job: runs an example model through vrun and prints its rows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec build/bin/vrun run examples/oscillator.txt
