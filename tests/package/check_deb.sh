#!/usr/bin/env bash
# Makes the .deb from this build tree, checks its file list, unpacks it into a temporary folder
# and starts both programs from there, without the build tree.
# Usage: check_deb.sh <build folder>
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb="$(ls "$work"/out/newsling_*.deb)"

listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for path in ./usr/lib/newsling/Feedwatch ./usr/lib/newsling/feedwatch-sync ./usr/lib/newsling/autostart \
    ./usr/lib/newsling/licencja.rtf ./usr/lib/newsling/data/archive.db ./usr/lib/newsling/data/rss1_archive.xsl \
    ./usr/lib/newsling/data/tvChannels.xml ./usr/lib/newsling/data/tvChannels_e.xml \
    ./usr/lib/newsling/data/config.ini ./usr/lib/newsling/data/rss1.xsl ./usr/lib/newsling/data/rss2.xsl \
    ./usr/lib/newsling/temp/ ./usr/bin/feedwatch ./usr/bin/feedwatch-sync \
    ./usr/share/applications/pl.vellora.newsling.desktop ./usr/share/metainfo/pl.vellora.newsling.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/newsling.svg ./usr/share/icons/hicolor/16x16/apps/newsling.png \
    ./usr/share/icons/hicolor/48x48/apps/newsling.png ./usr/share/icons/hicolor/256x256/apps/newsling.png; do
    grep -qxF "$path" <<<"$listing" || { echo "missing in the package: $path"; exit 1; }
done
if grep -q "tst_\|bench_\|make_icons\|archive.sql" <<<"$listing"; then
    echo "test or build tools in the package"; exit 1
fi
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libqt6widgets6 libqt6webenginewidgets6 libqt6webenginecore6-bin libxml2 libsodium23 libsqlite3-0 qt6-qpa-plugins qt6-translations-l10n; do
    grep -q "$dep" <<<"$depends" || { echo "no dependency on $dep: $depends"; exit 1; }
done

dpkg -x "$deb" "$work/root"
installed="$(cd "$work/root" && find . -printf '%p %s %T@\n' | sort)"
mkdir -p "$work/home/.local/share" "$work/home/.config"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export QT_QPA_PLATFORM=offscreen

"$work/root/usr/bin/feedwatch-sync" --help >"$work/help.txt"
grep -q "feedwatch-sync" "$work/help.txt" || { cat "$work/help.txt"; exit 1; }

# Feedwatch runs until stopped: it must still be running after its first run prepared the user's
# folder and showed the window, and it must end on SIGTERM.
status=0
timeout -s TERM 25 "$work/root/usr/bin/feedwatch" >"$work/out.txt" 2>&1 || status=$?
[ "$status" = 124 ] || { echo "Feedwatch ended early with $status"; cat "$work/out.txt"; exit 1; }
[ -f "$XDG_DATA_HOME/Newsling/data/tvChannels.xml" ] || { echo "no first-run copy"; exit 1; }
# Nothing in the program folder is written at run time: the user's folder gets the copy.
[ "$(cd "$work/root" && find . -printf '%p %s %T@\n' | sort)" = "$installed" ] ||
    { echo "the program wrote into its installed folder"; exit 1; }
echo "package ok: $(basename "$deb")"
