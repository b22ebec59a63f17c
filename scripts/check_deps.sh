#!/usr/bin/env bash
# Checks that sources include only in the allowed directions: engine <- platform <- app <- ui.
# The engine depends on nothing of ours, platform on Qt and POSIX only (its core library on Qt
# Core and Gui, its widget library in platform/widgets on Qt Widgets too), app never on ui, the
# widget library or Qt Widgets, the compiler not on the runtime, and nobody outside the engine
# (and its own tests) on the engine's private headers.
# Each include is resolved as the compiler finds it (beside the file, then the include roots),
# so a relative path is judged by the file it reaches.
# Usage: check_deps.sh [ROOT]; prints each forbidden include and exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

failed=0
report() {  # file, include, why
    echo "$1: $2: $3"
    failed=1
}

# The include roots of our libraries, in the order the build passes them.
roots=(. app/include engine/include platform/include platform/widgets/include)

# Qt's widget headers: every name of the QtWidgets and QtPrintSupport folders when Qt is
# installed, else the common ones.
qt_widget_names=$(for d in /usr/include/i386-linux-gnu/qt6 /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6; do
    for m in QtWidgets QtPrintSupport; do [ -d "$d/$m" ] && ls "$d/$m"; done
done 2>/dev/null | sort -u)
if [ -z "$qt_widget_names" ]; then
    qt_widget_names=$(printf '%s\n' QWidget QApplication QDialog QMainWindow QMdiArea QMdiSubWindow \
        QMessageBox QPushButton QLabel QLineEdit QComboBox QListWidget QTextEdit QLayout QVBoxLayout \
        QHBoxLayout QGridLayout QToolBar QMenu QMenuBar QAction QPrinter QPrintDialog QPageSetupDialog)
fi

# Includes of one folder's sources as "file<TAB>included name<TAB>resolved path". The resolved
# path is relative to the root, or empty for a header outside the tree.
includes() {
    [ -d "$1" ] || return 0
    find "$1" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' \) -print0 |
        xargs -0 -r grep -H -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' |
        sed -E 's/^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$/\1\t\2/' |
        while IFS=$'\t' read -r file name; do
            printf '%s\t%s\t%s\n' "$file" "$name" "$(resolve "$file" "$name")"
        done
}

resolve() {  # file, include as written
    local bare=${2:1:${#2}-2} dir r
    dir=$(dirname "$1")
    if [[ $2 == \"* ]] && [ -f "$dir/$bare" ]; then
        realpath -m --relative-to=. "$dir/$bare"
        return
    fi
    local search=("${roots[@]}")
    case $1 in engine/* | tests/engine/* | tests/plugin/*) search+=(engine/compiler engine/runtime) ;; esac
    for r in "${search[@]}"; do
        if [ -f "$r/$bare" ]; then
            realpath -m --relative-to=. "$r/$bare"
            return
        fi
    done
}

# Which library a resolved path belongs to.
owner() {
    case $1 in
    engine/*) echo engine ;;
    platform/widgets/*) echo platform_widgets ;;
    platform/*) echo platform ;;
    app/*) echo app ;;
    ui/*) echo ui ;;
    quorlin/*) echo quorlin ;;
    javabridge/*) echo javabridge ;;
    plugin/*) echo plugin ;;
    tools/*) echo tools ;;
    tests/*) echo tests ;;
    *) echo other ;;
    esac
}

is_qt() { [[ $1 =~ ^\<Q ]]; }
is_qt_widgets() {
    local bare=${1:1:${#1}-2}
    [[ $bare == QtWidgets/* || $bare == QtPrintSupport/* ]] && return 0
    [[ $1 == \<* ]] && grep -qxF -- "$bare" <<<"$qt_widget_names"
}

# folder, forbidden libraries (space separated), Qt allowed: none|core|widgets, why
rule() {
    local folder=$1 forbidden=" $2 " qt=$3 why=$4 file name path lib
    while IFS=$'\t' read -r file name path; do
        # The widget library sits inside platform's folder and has rules of its own.
        if [ "$folder" = platform ] && [[ $file == platform/widgets/* ]]; then
            continue
        fi
        if [ -n "$path" ]; then
            lib=$(owner "$path")
            if [[ $forbidden == *" $lib "* ]]; then
                report "$file" "$name" "$why"
            fi
        elif is_qt "$name"; then
            if [ "$qt" = none ]; then
                report "$file" "$name" "$why"
            elif [ "$qt" = core ] && is_qt_widgets "$name"; then
                report "$file" "$name" "$why"
            fi
        fi
    done < <(includes "$folder")
}

rule engine "platform platform_widgets app ui quorlin javabridge" none \
    "the engine depends on nothing of ours and not on Qt"
rule plugin "platform platform_widgets app ui quorlin javabridge" none \
    "a plug-in sees the engine's public headers only"
rule platform "engine platform_widgets app ui quorlin javabridge" core \
    "platform's core library depends on Qt Core and Gui and POSIX only"
rule platform/widgets "engine app ui quorlin javabridge" widgets \
    "platform's widget library depends on platform, Qt and POSIX only"
rule app "ui platform_widgets quorlin javabridge" core \
    "app never includes ui, the widget library or Qt Widgets"
rule tools "ui platform_widgets quorlin javabridge" core \
    "tools run without widgets and do not include ui"
rule javabridge "ui platform_widgets" core \
    "the Java bridge reaches ui only through the interface ui registers"

# Inside app the running side sits below the graph windows and both below the document: run
# includes neither graph nor doc, graph does not include doc.
app_part() {  # a resolved path of app: its folder, or nothing
    local p
    case $1 in
    app/include/app/*) p=${1#app/include/app/} ;;
    app/*) p=${1#app/} ;;
    *) return ;;
    esac
    echo "${p%%/*}"
}
for part in run graph; do
    case $part in run) above="graph doc" ;; graph) above="doc" ;; esac
    for folder in app/$part app/include/app/$part; do
        while IFS=$'\t' read -r file name path; do
            [ -n "$path" ] || continue
            to=$(app_part "$path")
            if [[ " $above " == *" $to "* ]]; then
                report "$file" "$name" "app's $part does not include app's $to"
            fi
        done < <(includes "$folder")
    done
done

# The reaction server: the component layer and the callback's font record, nothing else of app;
# no widgets, ours or Qt's.
while IFS=$'\t' read -r file name path; do
    if [ -z "$path" ]; then
        if is_qt "$name" && is_qt_widgets "$name"; then
            report "$file" "$name" "the reaction server does not include Qt Widgets"
        fi
        continue
    fi
    case $(owner "$path") in
    ui | platform_widgets | javabridge) report "$file" "$name" "the reaction server does not include the program's windows" ;;
    app) [ "$path" = app/include/app/core/fontspec.h ] ||
        report "$file" "$name" "the reaction server takes only the font record from app" ;;
    esac
done < <(includes quorlin)

# The engine's private headers: the compiler's and the runtime's own folders.
# The compiler does not include runtime headers.
while IFS=$'\t' read -r file name path; do
    if [[ $path == engine/runtime/* ]]; then
        report "$file" "$name" "the compiler does not include runtime headers"
    fi
done < <(includes engine/compiler)

# Outside the engine, its private headers are off limits; the engine's tests and the plug-in
# tests test internals and may include them (through their own include paths).
private_names() { [ -d "$1" ] && find "$1" -maxdepth 1 -name '*.h' -printf '%f\n'; }
private=$(private_names engine/runtime; private_names engine/compiler)
for folder in app ui platform plugin tools bench tests quorlin javabridge; do
    while IFS=$'\t' read -r file name path; do
        case $file in tests/engine/* | tests/plugin/*) continue ;; esac
        if [[ $path == engine/runtime/* || $path == engine/compiler/* ]]; then
            report "$file" "$name" "a private header of the engine"
        elif [ -z "$path" ] && [[ $name == \"* ]] && grep -qxF -- "${name:1:${#name}-2}" <<<"$private"; then
            report "$file" "$name" "a private header of the engine"
        fi
    done < <(includes "$folder")
done

exit $failed
