#!/usr/bin/env bash
# Sets up, builds and starts the main job: the program with an example model (under a virtual
# display when none is set).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x1024x24' build/bin/velmora examples/oscillator.txt
fi
exec build/bin/velmora examples/oscillator.txt
