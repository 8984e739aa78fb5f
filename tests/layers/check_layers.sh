#!/usr/bin/env bash
# The CMake graph of our targets, checked layer by layer: a target links only targets of lower
# layers, so nothing links "up" (a core never links a form, xml never links a subsystem).
# Usage: check_layers.sh SOURCE_DIR      (configures into a throw-away folder with --graphviz)
#        check_layers.sh --dot FILE.dot  (checks a graph already written)
set -euo pipefail

if [ "${1:-}" = "--dot" ]; then
    dot=$2
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    printf 'set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
        >"$work/CMakeGraphVizOptions.cmake"
    cmake -S "$1" -B "$work" -G Ninja -DFEEDWATCH_BUILD_TESTS=OFF -DFEEDWATCH_BUILD_BENCH=OFF \
        --graphviz="$work/graph.dot" >/dev/null
    dot=$work/graph.dot
fi

# Lower numbers lie lower. Every target of ours must be placed here.
declare -A layer=(
    [common]=0
    [app_core]=1 [settings_core]=1
    [xml]=2
    [channels_core]=3
    [sync_download]=4 [reading_core]=4
    [sync_core]=5 [archive_core]=5
    [sync_service]=6
    [feedwatch_widgets]=7
    [settings_ui]=8 [sync_ui]=8
    [reading_ui]=9 [channels_ui]=9
    [archive_ui]=10
    [app_ui]=11
    [Feedwatch]=12 [feedwatch-sync]=12 [autostart]=12 [make_icons]=12
)

declare -A name
while read -r node label; do
    name[$node]=$label
done < <(sed -n 's/^ *"\(node[0-9]*\)" \[ label = "\([^"]*\)".*/\1 \2/p' "$dot")

status=0
edges=0
while read -r from to; do
    a=${name[$from]:-} b=${name[$to]:-}
    # Qt, pkg-config targets and system libraries lie below everything of ours.
    [[ -z $a || -z $b || $a == *::* || $a == */* || $b == *::* || $b == */* ]] && continue
    for target in "$a" "$b"; do
        if [ -z "${layer[$target]:-}" ]; then
            echo "FAIL: target $target has no layer; place it in $0"
            status=1
        fi
    done
    [ -n "${layer[$a]:-}" ] && [ -n "${layer[$b]:-}" ] || continue
    edges=$((edges + 1))
    if [ "${layer[$b]}" -ge "${layer[$a]}" ]; then
        echo "FAIL: $a (layer ${layer[$a]}) links $b (layer ${layer[$b]}), which is not below it"
        status=1
    fi
done < <(sed -n 's/^ *"\(node[0-9]*\)" -> "\(node[0-9]*\)".*/\1 \2/p' "$dot")

if [ "$edges" -eq 0 ]; then
    echo "FAIL: no edge between our targets found in $dot"
    exit 1
fi
[ $status -eq 0 ] && echo "layers: $edges links between our targets, none upwards"
exit $status
