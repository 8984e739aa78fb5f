#!/usr/bin/env bash
# Resident memory of a process and every process below it (the browser engine's helpers),
# summed from /proc/<pid>/smaps_rollup. Usage: process_memory.sh PID
set -euo pipefail
root=${1:?usage: $0 PID}

tree=("$root")
for ((i = 0; i < ${#tree[@]}; i++)); do
    for child in $(cat /proc/"${tree[$i]}"/task/*/children 2>/dev/null); do
        tree+=("$child")
    done
done

rss=0 pss=0 count=0
for pid in "${tree[@]}"; do
    # A helper may end while it is read: it no longer counts.
    sizes=$(awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} END {print r + 0, p + 0}' /proc/"$pid"/smaps_rollup 2>/dev/null) ||
        continue
    read -r r p <<<"$sizes"
    rss=$((rss + r)) pss=$((pss + p)) count=$((count + 1))
done
echo "processes=$count rss_mb=$((rss / 1024)) pss_mb=$((pss / 1024))"
