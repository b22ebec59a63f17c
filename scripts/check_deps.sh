#!/usr/bin/env bash
# Checks that sources include only in the allowed directions: the engine depends on nothing of
# ours, platform on Qt and POSIX only, app never on ui, the compiler not on the runtime, and
# nobody outside the engine (and its own tests) on the engine's private headers.
# Usage: check_deps.sh [ROOT]; prints each forbidden include and exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

failed=0
report() {  # file, line, why
    echo "$1: $2: $3"
    failed=1
}

# Includes of one folder's sources as "file<TAB>included name<TAB>line".
includes() {
    [ -d "$1" ] || return 0
    find "$1" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
        xargs -0 -r grep -H -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' |
        sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$/\1\t\2/'
}

# Prefixes (or the Qt header form <Q) that a folder may not include.
forbid() {  # folder, pattern, why
    local folder=$1 pattern=$2 why=$3
    while IFS=$'\t' read -r file name; do
        if [[ $name =~ $pattern ]]; then
            report "$file" "$name" "$why"
        fi
    done < <(includes "$folder")
}

forbid engine '^["<](platform|app|ui)/|^<Q' "the engine depends on nothing of ours and not on Qt"
forbid plugin '^["<](platform|app|ui)/|^<Q' "a plug-in sees the engine's public headers only"
forbid platform '^["<](engine|app|ui)/' "platform depends on Qt and POSIX only"
forbid app '^["<]ui/' "app never includes ui"
forbid tools '^["<]ui/' "tools do not include ui"

# The engine's private headers: the compiler's and the runtime's own folders.
private_names() { [ -d "$1" ] && find "$1" -maxdepth 1 -name '*.h' -printf '%f\n'; }
runtime_headers=$(private_names engine/runtime)
compiler_headers=$(private_names engine/compiler)

# The compiler does not include runtime headers.
while IFS=$'\t' read -r file name; do
    bare=${name:1:${#name}-2}
    if grep -qxF -- "$bare" <<<"$runtime_headers" && [ ! -e "$(dirname "$file")/$bare" ]; then
        report "$file" "$name" "the compiler does not include runtime headers"
    fi
done < <(includes engine/compiler)

# Outside the engine, its private headers are off limits; the engine's tests and the plug-in
# tests test internals and may include them.
for folder in app ui platform plugin tools bench tests; do
    while IFS=$'\t' read -r file name; do
        case $file in tests/engine/* | tests/plugin/*) continue ;; esac
        bare=${name:1:${#name}-2}
        [ -e "$(dirname "$file")/$bare" ] && continue
        if grep -qxF -- "$bare" <<<"$runtime_headers" || grep -qxF -- "$bare" <<<"$compiler_headers"; then
            report "$file" "$name" "a private header of the engine"
        fi
    done < <(includes "$folder")
done

exit $failed
