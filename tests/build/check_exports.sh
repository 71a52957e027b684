#!/bin/sh
# Compares the defined dynamic symbols of a shared library with its list:
# every name listed must be exported, nothing else may be, and no C++ name
# (_Z...) is ever exported.
# usage: check_exports.sh NM LIBRARY LIST
set -eu
nm=$1 lib=$2 list=$3
actual=$(mktemp) expected=$(mktemp)
trap 'rm -f "$actual" "$expected"' EXIT
"$nm" -D --defined-only "$lib" | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | LC_ALL=C sort -u >"$actual"
grep -v '^[[:space:]]*$' "$list" | LC_ALL=C sort -u >"$expected"
status=0
if grep -q '^_Z' "$actual"; then
    echo "C++ symbols exported by $lib:"
    grep '^_Z' "$actual"
    status=1
fi
if ! diff -u "$expected" "$actual"; then
    echo "exports of $lib differ from $list (- listed only, + exported only)"
    status=1
fi
exit $status
