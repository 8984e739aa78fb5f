#!/usr/bin/env bash
# autostart.exe can show nothing: a GUI-subsystem program (no console window opens) that does not
# import USER32 or GDI32, without which no window can be made.
# usage: autostart-imports.sh <cross build folder>
set -euo pipefail
exe=$1/bin/autostart.exe
headers=$(timeout 60 x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "FAIL: not a GUI-subsystem program"; exit 1; }
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
echo "autostart.exe imports: $dlls"
for dll in user32.dll gdi32.dll comctl32.dll shell32.dll; do
    if grep -qw "$dll" <<<"$dlls"; then echo "FAIL: imports $dll"; exit 1; fi
done
grep -qw advapi32.dll <<<"$dlls" || { echo "FAIL: no registry functions imported"; exit 1; }
echo "PASS: autostart.exe"
