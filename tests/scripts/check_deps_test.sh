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
    mkdir -p "$tmp/tree"/{engine/include/engine,engine/compiler,engine/runtime,platform/include/platform/core,platform/core} \
        "$tmp/tree"/{platform/widgets/include/platform/widgets,app/include/app/doc,app/doc,ui/frame,plugin,tools/vrun,tests/engine} \
        "$tmp/tree"/{quorlin,javabridge}
    cd "$tmp/tree" || exit 2
    echo '#pragma once' > engine/include/engine/model.h
    echo '#pragma once' > engine/compiler/bstate.h
    echo '#pragma once' > engine/runtime/codegen.h
    printf '#include "engine/model.h"\n#include "bstate.h"\n#include <vector>\n' > engine/compiler/model.cpp
    printf '#include "codegen.h"\n#include "bstate.h"\n' > engine/runtime/gen.cpp
    echo '#pragma once' > platform/include/platform/core/settings.h
    echo '#pragma once' > platform/widgets/include/platform/widgets/msgbox.h
    echo '#pragma once' > app/include/app/doc/doc.h
    mkdir -p app/include/app/core && echo '#pragma once' > app/include/app/core/fontspec.h
    echo '#pragma once' > ui/frame/mainframe.h
    printf '#include "platform/core/settings.h"\n#include <QString>\n#include <QPainter>\n' > platform/core/settings.cpp
    printf '#include "platform/widgets/msgbox.h"\n#include "platform/core/settings.h"\n#include <QMessageBox>\n' > platform/widgets/msgbox.cpp
    printf '#include "engine/model.h"\n#include "platform/core/settings.h"\n#include "app/doc/doc.h"\n#include <QFont>\n' > app/doc/doc.cpp
    mkdir -p app/run app/graph app/include/app/run app/include/app/graph
    echo '#pragma once' > app/include/app/run/run.h
    echo '#pragma once' > app/include/app/graph/window.h
    printf '#include "app/run/run.h"\n#include "app/core/fontspec.h"\n' > app/run/run.cpp
    printf '#include "app/graph/window.h"\n#include "app/run/run.h"\n' > app/graph/window.cpp
    printf '#include "app/graph/window.h"\n#include "app/run/run.h"\n' >> app/doc/doc.cpp
    printf '#include "app/doc/doc.h"\n#include "ui/frame/mainframe.h"\n#include "platform/widgets/msgbox.h"\n#include <QWidget>\n' > ui/main.cpp
    printf '#include "app/core/fontspec.h"\n#include "platform/core/settings.h"\n#include "engine/model.h"\n#include <QFont>\n' > quorlin/server.cpp
    printf '#include "app/doc/doc.h"\n#include "platform/core/settings.h"\n' > javabridge/bridge.cpp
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
engine/runtime/gen.cpp|#include "platform/core/settings.h"|the engine including platform
engine/compiler/model.cpp|#include <QString>|the engine including Qt
platform/core/settings.cpp|#include "engine/model.h"|platform including the engine
platform/core/settings.cpp|#include "app/doc/doc.h"|platform including app
platform/core/settings.cpp|#include "platform/widgets/msgbox.h"|platform's core including its widget library
platform/core/settings.cpp|#include <QWidget>|platform's core including Qt Widgets
platform/widgets/msgbox.cpp|#include "app/doc/doc.h"|the widget library including app
app/doc/doc.cpp|#include "ui/frame/mainframe.h"|app including ui
app/doc/doc.cpp|#include "../../ui/frame/mainframe.h"|app including ui by a relative path
app/doc/doc.cpp|#include "platform/widgets/msgbox.h"|app including the widget library
app/doc/doc.cpp|#include <QDialog>|app including Qt Widgets
app/doc/doc.cpp|#include <QtWidgets/QWidget>|app including Qt Widgets by module path
app/doc/doc.cpp|#include "bstate.h"|app including a private engine header
app/run/run.cpp|#include "app/doc/doc.h"|app's running side including the document
app/include/app/run/run.h|#include "app/graph/window.h"|app's running side including the graph windows
app/graph/window.cpp|#include "../../app/include/app/doc/doc.h"|app's graph windows including the document by a relative path
tools/vrun/main.cpp|#include "codegen.h"|a tool including a private engine header
tools/vrun/main.cpp|#include "ui/frame/mainframe.h"|a tool including ui
plugin/plugin.cpp|#  include "platform/core/settings.h"|a plug-in including platform
quorlin/server.cpp|#include "app/doc/doc.h"|the reaction server including app beyond the font record
quorlin/server.cpp|#include "ui/frame/mainframe.h"|the reaction server including ui
quorlin/server.cpp|#include "platform/widgets/msgbox.h"|the reaction server including the widget library
quorlin/server.cpp|#include <QMessageBox>|the reaction server including Qt Widgets
javabridge/bridge.cpp|#include "ui/frame/mainframe.h"|the Java bridge including ui
CASES

exit $status
