#!/usr/bin/env bash
# Runs one script of the Java side through the program, as the console would run it:
#   run_script.sh BIN SCRIPT WORK
# BIN holds the program and the Java side, WORK is the test's own folder. The script's header
# lines say what the test expects:
#   # exit: N          the program's exit code (default 0)
#   # model: FILE      the document the script runs on, in BIN/testlib (default a new one)
#   # archive: NAME    qf.jar (default), qf58 (an archive of version 58), none (no archive)
#   # display: yes     under Xvfb with the X11 platform (default offscreen)
#   # log: TEXT        a line qf.log must hold (repeatable)
set -uo pipefail
bin=$1 script=$2 work=$3
header() { sed -n "s/^# $1: //p" "$script"; }
want_exit=$(header exit); want_exit=${want_exit:-0}
model=$(header model)
archive=$(header archive); archive=${archive:-qf}
display=$(header display)

# The program's folder: its home, whose qf.jar the test chooses.
rm -rf "$work"
mkdir -p "$work/home" "$work/xdg"
for f in "$bin"/velmora "$bin"/lib*.so; do
    ln "$f" "$work/home/" 2>/dev/null || cp "$f" "$work/home/"
done
ln -s "$bin/Java" "$work/home/Java"
case $archive in
qf) cp "$bin/qf.jar" "$work/home/qf.jar" ;;
qf58) cp "$bin/testlib/qf58.jar" "$work/home/qf.jar" ;;
none) ;;
esac
args=(--run-script "$script")
[ -n "$model" ] && args+=("$bin/testlib/$model")

export XDG_CONFIG_HOME=$work/xdg XDG_DATA_HOME=$work/xdg
start=$(date +%s)
if [ "$display" = yes ]; then
    QT_QPA_PLATFORM=xcb timeout 90 xvfb-run -a -s '-screen 0 1280x1024x24' "$work/home/velmora" "${args[@]}"
else
    QT_QPA_PLATFORM=offscreen timeout 90 "$work/home/velmora" "${args[@]}"
fi
code=$?
took=$(( $(date +%s) - start ))
log=$work/home/qf.log
failed=0
if [ "$code" != "$want_exit" ]; then
    echo "exit code $code, expected $want_exit"
    failed=1
fi
if [ "$want_exit" = 2 ] && [ "$took" -gt 30 ]; then
    echo "took $took s to give up"
    failed=1
fi
while IFS= read -r line; do
    [ -z "$line" ] && continue
    if ! grep -qF -- "$line" "$log"; then
        echo "qf.log lacks: $line"
        failed=1
    fi
done < <(header log)
if [ $failed != 0 ]; then
    echo "--- qf.log"
    cat "$log"
fi
exit $failed
