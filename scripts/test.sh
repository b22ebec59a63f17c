#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the engine, app and reaction
# server tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
bash scripts/check_deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure
# A skipped test means a tool or locale from scripts/setup.sh is missing.
if grep -q '^\[  SKIPPED \] [0-9]* tests\?,' build/Testing/Temporary/LastTest.log; then
  echo "tests were skipped (see above): is a package from scripts/setup.sh missing?" >&2
  exit 1
fi

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan -j"$jobs" -L 'engine|app|quorlin' --output-on-failure
