#!/usr/bin/env bash
# Runs a command on a display of its own: Xvfb with openbox, so that windows are managed and
# can be activated. Used as the window tests' launcher.
set -uo pipefail
if [ -z "${VELMORA_DISPLAY_STARTED:-}" ]; then
    export VELMORA_DISPLAY_STARTED=1
    exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
# openbox is ready once it owns the window manager selection.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
QT_QPA_PLATFORM=xcb "$@"
code=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $code
