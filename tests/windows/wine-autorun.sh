#!/usr/bin/env bash
# The autorun entry and autostart.exe for real, under Wine set to report one Windows version.
# usage: wine-autorun.sh <cross build folder> <win98|winme|winxp|win10>
# Every run has its own throw-away prefix and home, no display, and bounded waits.
set -euo pipefail
bin=$1/bin
version=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v wine >/dev/null || fail "wine is missing: scripts/setup installs wine and wine64"
[ -f "$bin/autorun_probe.exe" ] && [ -f "$bin/autostart.exe" ] || fail "no cross build in $1"

work=$(mktemp -d "${TMPDIR:-/tmp}/newsling-wine-XXXXXX")
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko install prompts, no menu entries written into the home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

w() { timeout 120 wine "$@"; }
# reg under a loaded machine has failed once where it works otherwise: an idempotent change is
# tried up to three times.
reg_change() {
    local attempt
    for attempt in 1 2 3; do
        w reg "$@" >/dev/null 2>&1 && return 0
        sleep 1
    done
    return 1
}

timeout 300 wine wineboot -i >/dev/null 2>&1 || fail "wineboot could not create the prefix"
reg_change add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$version" /f || fail "cannot set the version"

# The version component.
line=$(w "$bin/autorun_probe.exe" version | tr -d '\r')
echo "$version: $line"
field() { sed -n "s/.*[[:space:]]$1=\([^ ]*\).*/\1/p; s/^$1=\([^ ]*\).*/\1/p" <<<"$line" | head -n1; }
case $version in
win98) want_platform=1 want_os=2 want_hive=HKLM other_hive=HKCU ;;
winme) want_platform=1 want_os=3 want_hive=HKLM other_hive=HKCU ;;
winxp) want_platform=2 want_os=7 want_hive=HKCU other_hive=HKLM ;;
win10) want_platform=2 want_os=9 want_hive=HKCU other_hive=HKLM ;;
*) fail "unknown version $version" ;;
esac
[ "$(field platform)" = "$want_platform" ] || fail "PlatformID $(field platform), expected $want_platform"
[ "$(field os)" = "$want_os" ] || fail "OSVersion $(field os), expected $want_os"
[ "$(field build)" = "$(($(field field) & 0xFFFF))" ] || fail "BuildNumber is not the low 16 bits of $(field field)"
if [ "$want_platform" = 1 ]; then
    # 9x puts major and minor into the build field's high word; the property drops it.
    [ "$(field field)" -gt 65535 ] || fail "expected a 9x build field with a high word"
fi
[ "$version" != winxp ] || [ "$(field major).$(field minor).$(field build)" = 5.1.2600 ] || fail "XP numbers"

run_key='Software\Microsoft\Windows\CurrentVersion\Run'
value_of() { w reg query "$1\\$run_key" /v Feedwatch 2>/dev/null | tr -d '\r' | sed -n 's/^ *Feedwatch *REG_SZ *//p'; }
# A read under load has come back empty once, like the writes above: the value is read again,
# a bounded number of times, until it is the expected one. $got holds the last read for the message.
expect_value() {
    local attempt
    for attempt in 1 2 3 4 5; do
        got=$(value_of "$1")
        [ "$got" = "$2" ] && return 0
        sleep 1
    done
    return 1
}

# An entry in the other hive must survive everything below.
reg_change add "$other_hive\\$run_key" /v Feedwatch /t REG_SZ /d 'other hive' /f || fail "cannot write the other hive"

program='C:\Program Files\Newsling\Feedwatch.exe'
w "$bin/autorun_probe.exe" register "$program" | tr -d '\r' || fail "register failed"
expect_value "$want_hive" "\"$program\" hid" || fail "Run value in $want_hive is '$got'"
expect_value "$other_hive" "other hive" || fail "the entry in $other_hive changed: '$got'"

status=0
w "$bin/autostart.exe" || status=$?
[ "$status" = 0 ] || fail "autostart.exe ended with $status"
expect_value "$want_hive" "" || fail "autostart.exe left the value in $want_hive: '$got'"
expect_value "$other_hive" "other hive" || fail "autostart.exe touched $other_hive: '$got'"
status=0
w "$bin/autostart.exe" ignored arguments || status=$?
[ "$status" = 0 ] || fail "a second autostart.exe ended with $status"

# The key is opened, never created: without it registration fails with a message.
# What counts is that the key is gone; a delete that fails under load is tried again (bounded).
for attempt in 1 2 3; do
    out=$(w reg delete "$want_hive\\$run_key" /f 2>&1) || true
    w reg query "$want_hive\\$run_key" >/dev/null 2>&1 || break
    [ "$attempt" != 3 ] || fail "cannot delete the Run key: $(tr -d '\r' <<<"$out")"
    echo "reg delete, attempt $attempt: $(tr -d '\r' <<<"$out")"
    sleep 1
done
status=0
out=$(w "$bin/autorun_probe.exe" register "$program" | tr -d '\r') || status=$?
[ "$status" = 1 ] || fail "register without the Run key ended with $status: $out"
grep -q "nie można otworzyć klucza" <<<"$out" || fail "no message: $out"
if w reg query "$want_hive\\$run_key" >/dev/null 2>&1; then fail "register created the Run key"; fi
status=0
w "$bin/autostart.exe" || status=$?
[ "$status" = 0 ] || fail "autostart.exe without the Run key ended with $status"

timeout 60 wineserver -w || true
echo "PASS: $version"
