#!/usr/bin/env bash
# The dependency check passes a tree that keeps the directions and fails each wrong include.
# Usage: check_deps_test.sh CHECK_SCRIPT
set -uo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# A small tree in the project's shape whose includes all go the allowed way.
make_tree() {
    rm -rf "$tmp/tree"
    mkdir -p "$tmp/tree"/{engine/include/engine,engine/compiler,engine/runtime,platform/include/platform,app/core,ui,plugin,tools/vrun,tests/engine}
    cd "$tmp/tree" || exit 2
    echo '#pragma once' > engine/include/engine/model.h
    echo '#pragma once' > engine/compiler/bstate.h
    echo '#pragma once' > engine/runtime/codegen.h
    printf '#include "engine/model.h"\n#include "bstate.h"\n#include <vector>\n' > engine/compiler/model.cpp
    printf '#include "codegen.h"\n#include "bstate.h"\n' > engine/runtime/gen.cpp
    printf '#include "platform/dynlib.h"\n#include <QString>\n' > platform/dynlib.cpp
    printf '#include "engine/model.h"\n#include "platform/dynlib.h"\n' > app/core/doc.cpp
    printf '#include "app/doc.h"\n' > ui/main.cpp
    printf '#include "engine/model.h"\n' > plugin/plugin.cpp
    printf '#include "engine/model.h"\n#include "vrun.h"\n' > tools/vrun/main.cpp
    echo '#pragma once' > tools/vrun/vrun.h
    printf '#include "codegen.h"\n#include "bstate.h"\n' > tests/engine/gen_test.cpp
    cd - > /dev/null || exit 2
}

expect() {  # exit code wanted, what the case shows
    local want=$1 what=$2 out rc
    out=$(bash "$check" "$tmp/tree")
    rc=$?
    if [ "$rc" != "$want" ]; then
        echo "FAILED: $what: exit $rc, wanted $want"
        echo "$out"
        status=1
    else
        echo "ok: $what${out:+: $out}"
    fi
}

make_tree
expect 0 "a tree that keeps the directions"

# One deliberately wrong include at a time.
while IFS='|' read -r file text what; do
    make_tree
    printf '%s\n' "$text" >> "$tmp/tree/$file"
    expect 1 "$what"
done <<'CASES'
engine/compiler/model.cpp|#include "codegen.h"|the compiler including a runtime header
engine/runtime/gen.cpp|#include "platform/dynlib.h"|the engine including platform
engine/compiler/model.cpp|#include <QString>|the engine including Qt
platform/dynlib.cpp|#include "engine/model.h"|platform including the engine
platform/dynlib.cpp|#include "app/doc.h"|platform including app
app/core/doc.cpp|#include "ui/mainframe.h"|app including ui
app/core/doc.cpp|#include "bstate.h"|app including a private engine header
tools/vrun/main.cpp|#include "codegen.h"|a tool including a private engine header
plugin/plugin.cpp|#  include "platform/dynlib.h"|a plug-in including platform
CASES

exit $status
