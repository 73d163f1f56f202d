#!/usr/bin/env bash
# Fails when the subsystem libraries call each other in a cycle. An edge
# A -> B means an undefined symbol of A is defined (strongly: code or data,
# not an inline or template copy) in B. Names joined by '+' on the command
# line form one link unit whose members may call each other.
# Usage: check-library-cycles.sh name=path/to/libname.a ... [unit=a+b]
set -euo pipefail
declare -A path unit
for arg in "$@"; do
    case "$arg" in
    unit=*)
        members=${arg#unit=}
        for m in ${members//+/ }; do unit[$m]=$members; done ;;
    *=*) path[${arg%%=*}]=${arg#*=} ;;
    *) echo "bad argument: $arg" >&2; exit 2 ;;
    esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in "${!path[@]}"; do
    node=${unit[$name]:-$name}
    nm -g --defined-only "${path[$name]}" 2>/dev/null |
        awk -v n="$node" 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3, n}' >> "$work/defined"
    nm -g --undefined-only "${path[$name]}" 2>/dev/null |
        awk -v n="$node" '$1 == "U" {print $2, n}' >> "$work/undefined"
done
sort -u -k1,1 "$work/defined" > "$work/defined.sorted"
sort -u "$work/undefined" | sort -k1,1 > "$work/undefined.sorted"
# symbol user definer -> "user definer" edges between different nodes
join "$work/undefined.sorted" "$work/defined.sorted" |
    awk '$2 != $3 {print $2, $3}' | sort -u > "$work/edges"
echo "library calls (user -> provider):"
sed 's/^/  /' "$work/edges"
if ! tsort "$work/edges" > /dev/null 2> "$work/loop"; then
    echo "a cycle between subsystem libraries:" >&2
    grep -v 'input contains a loop' "$work/loop" | sed 's/^tsort: /  /' >&2
    for pair in $(awk '{print $1 "," $2}' "$work/edges"); do
        a=${pair%,*}; b=${pair#*,}
        if grep -qx "$b $a" "$work/edges"; then
            echo "  $a <-> $b, e.g. $a uses $(join "$work/undefined.sorted" "$work/defined.sorted" | awk -v a="$a" -v b="$b" '$2 == a && $3 == b {print $1; exit}')" >&2
        fi
    done
    exit 1
fi
echo "no cycles"
