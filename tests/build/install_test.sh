#!/bin/sh
# Installs the build into a temporary prefix, then compiles, links and runs
# a C program against the installed tree with only what pkg-config gives.
# usage: install_test.sh CMAKE BUILD_DIR PKG_CONFIG CC CLIENT_SOURCE [CFLAGS]
set -eu
cmake=$1 build=$2 pkgconfig=$3 cc=$4 source=$5 flags=${6:-}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kvrn-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
pcdir=$(dirname "$(find "$prefix" -name kvos.pc | head -n 1)")
[ -d "$pcdir" ] || { echo "no kvos.pc under $prefix"; exit 1; }
for h in kvrn_api.h kvos.h kql.h tlg.h coffer.h; do
    [ -f "$prefix/include/$h" ] || { echo "not installed: include/$h"; exit 1; }
done
[ ! -e "$prefix/include/kvwire.h" ] || { echo "internal header installed: kvwire.h"; exit 1; }
# Every installed header compiles on its own in C.
for h in "$prefix"/include/*.h; do
    printf '#include <%s>\n' "$(basename "$h")" >"$prefix/one.c"
    # shellcheck disable=SC2046
    "$cc" -std=c11 -Wall -Werror -fsyntax-only $(PKG_CONFIG_PATH=$pcdir "$pkgconfig" --cflags kvos) "$prefix/one.c" ||
        { echo "installed header does not compile alone: $h"; exit 1; }
done
# shellcheck disable=SC2046
"$cc" -std=c11 -Wall -Werror $flags -o "$prefix/client" "$source" \
    $(PKG_CONFIG_PATH=$pcdir "$pkgconfig" --cflags --libs kvos kql tlg coffer)
# Run against the installed libraries only, nothing from the build tree.
libdir=$(PKG_CONFIG_PATH=$pcdir "$pkgconfig" --variable=libdir kvos)
LD_LIBRARY_PATH=$libdir KVRNCFGPATH="$prefix" "$prefix/client"
