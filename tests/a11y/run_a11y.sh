#!/usr/bin/env bash
# Walks the reader's accessibility tree over AT-SPI on a private D-Bus session under Xvfb.
# Usage: run_a11y.sh <Feedwatch> <feedwatch-sync>. The program's base folder lives in a
# temporary home; the bus, the accessibility services and the display end with the run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$1"
tool="$2"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Every process of the walk carries this mark, and only they do.
mark="FEEDWATCH_A11Y_RUN=$home"
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
unset QT_QPA_PLATFORM  # the walk needs the real X display, not the offscreen one

status=0
env "$mark" xvfb-run -a -s "-screen 0 1280x860x24" \
    dbus-run-session -- /usr/bin/python3 "$here/a11y_walk.py" "$program" "$tool" || status=$?

# Nothing of the run may be left behind.
left() {
    grep -lsxzF "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|/proc/\([0-9]*\)/environ|\1|' || true
}
for _ in $(seq 50); do
    [ -z "$(left)" ] && break
    sleep 0.2
done
if [ -n "$(left)" ]; then
    echo "FAIL: processes of the run are still there:"
    for pid in $(left); do ps -o pid=,args= -p "$pid" || true; done
    kill $(left) 2>/dev/null || true
    status=1
fi
exit $status
