#!/bin/sh
# Checks that every object file of firmpush's libraries that holds writable
# state is put back to its load state between runs in one process: it must
# define a function or variable that the reset table (module_resets.cpp)
# names, or be listed in the inventory with the function of its own that
# resets it (run from a listed reset or from SysClose) or with why it needs
# none. A new module with state therefore fails here until its reset is in
# the table or the inventory. Entries for objects that no longer hold state
# fail too, so the inventory stays true.
# usage: check_resets.sh NM OBJDUMP INVENTORY OBJECT...
set -eu
nm=$1 objdump=$2 inventory=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A symbol as the inventory writes it: demangled, without its argument
# list, blanks as underscores (ResetBootPass, LogOnly).
plain='
function symbol(s) {
    sub(/^ +/, "", s)
    sub(/\(.*\)$/, "", s)
    gsub(/ /, "_", s)
    return s
}'

# The name of an object within its target: passes/engine.cpp.o.
short() { n=${1#*.dir/}; printf '%s\n' "${n#./}"; }

: >"$work/stateful"
: >"$work/defined"
: >"$work/used"
table=""
for obj in "$@"; do
    name=$(short "$obj")
    case $name in flow/module_resets.cpp.o) table=$obj ;; esac
    # Writable data: .bss and .data sections, not the relocated read-only
    # tables, not the guards of function-local statics, not what a
    # sanitizer adds beside each global (its __odr_asan markers, its
    # ___asan_gen_ descriptions).
    if "$objdump" -t "$obj" | awk '$0 ~ / O / && $(NF-2) ~ /^\.(bss|data|tbss|tdata)/ && $(NF-2) !~ /rel\.ro/ &&
                                    $NF !~ /^(_ZGV|__odr_asan|___asan_gen_)/ { found = 1 } END { exit !found }'; then
        echo "$name" >>"$work/stateful"
    fi
    "$nm" -C --defined-only "$obj" | awk -v o="$name" 'NF >= 3 { $1 = $2 = ""; print o, symbol($0) }'"$plain" >>"$work/defined"
    "$nm" -C -u "$obj" | awk -v o="$name" '{ $1 = ""; print o, symbol($0) }'"$plain" >>"$work/used"
done
[ -n "$table" ] || { echo "flow/module_resets.cpp.o is not among the objects"; exit 1; }
"$nm" -C -u "$table" | awk '{ $1 = ""; print symbol($0) }'"$plain" | sort -u >"$work/table"

status=0
# Inventory lines: OBJECT SYMBOL-or-- REASON...; # starts a comment.
grep -v '^[[:space:]]*\(#\|$\)' "$inventory" >"$work/inventory" || true
while read -r name; do
    if awk -v o="$name" '$1 == o { print $2 }' "$work/defined" | sort -u | comm -12 - "$work/table" | grep -q .; then
        continue
    fi
    entry=$(awk -v o="$name" '$1 == o' "$work/inventory")
    if [ -z "$entry" ]; then
        echo "$name holds state but defines no reset of the table and is not in the inventory:"
        "$objdump" -t "$(for o in "$@"; do [ "$(short "$o")" = "$name" ] && echo "$o"; done)" |
            awk '$0 ~ / O / && $(NF-2) ~ /^\.(bss|data)/ && $(NF-2) !~ /rel\.ro/ &&
                 $NF !~ /^(_ZGV|__odr_asan|___asan_gen_)/ { print "    " $NF }'
        status=1
        continue
    fi
    sym=$(printf '%s\n' "$entry" | awk '{ print $2 }')
    reason=$(printf '%s\n' "$entry" | awk '{ $1 = $2 = ""; print }' | tr -d ' ')
    [ -n "$reason" ] || { echo "inventory entry of $name gives no reason"; status=1; }
    [ "$sym" = "-" ] && continue
    if ! awk -v o="$name" -v s="$sym" '$1 == o && $2 == s { f = 1 } END { exit !f }' "$work/defined"; then
        echo "inventory: $name does not define $sym"
        status=1
    elif ! awk -v o="$name" -v s="$sym" '$1 != o && $2 == s { f = 1 } END { exit !f }' "$work/used"; then
        echo "inventory: $sym of $name is called from nowhere else"
        status=1
    fi
done <"$work/stateful"
while read -r name rest; do
    grep -qx "$name" "$work/stateful" || { echo "inventory: $name holds no state (stale entry)"; status=1; }
done <"$work/inventory"
exit $status
