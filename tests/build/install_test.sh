#!/bin/sh
# Installs the build into a temporary prefix, then compiles, links and runs
# C programs against the installed tree with only what pkg-config gives, and
# starts the installed programs with no LD_LIBRARY_PATH: their run paths
# must lead to the installed libraries, never into the build tree.
# usage: install_test.sh CMAKE BUILD_DIR PKG_CONFIG CC CLIENT_SOURCE ISDN_CLIENT_SOURCE [CFLAGS]
set -eu
cmake=$1 build=$2 pkgconfig=$3 cc=$4 source=$5 isdn_source=$6 flags=${7:-}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kvrn-install-XXXXXX")
root="$prefix/devroot"
# A kvsim this test started and did not stop is ended by its pid.
cleanup() {
    if [ -f "$root/kvsim.pid" ]; then
        kill "$(cat "$root/kvsim.pid")" 2>/dev/null || true
    fi
    rm -rf "$prefix"
}
trap cleanup EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
pcdir=$(dirname "$(find "$prefix" -name kvos.pc | head -n 1)")
[ -d "$pcdir" ] || { echo "no kvos.pc under $prefix"; exit 1; }
for h in kvrn_api.h kvos.h kql.h tlg.h coffer.h kvmode.h; do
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
# An ISDN application that includes cclib.h alone (EV_ASYNC comes with it).
# shellcheck disable=SC2046
"$cc" -std=c11 -Wall -Werror $flags -o "$prefix/isdn_client" "$isdn_source" \
    $(PKG_CONFIG_PATH=$pcdir "$pkgconfig" --cflags --libs tki)
# Run against the installed libraries only, nothing from the build tree.
libdir=$(PKG_CONFIG_PATH=$pcdir "$pkgconfig" --variable=libdir kvos)
LD_LIBRARY_PATH=$libdir KVRNCFGPATH="$prefix" "$prefix/client"
LD_LIBRARY_PATH=$libdir KVRNCFGPATH="$prefix" "$prefix/isdn_client"

# Every installed program and library finds its libraries from its own
# folder: each run-path entry is anchored at $ORIGIN.
for f in "$prefix"/bin/* "$libdir"/*.so*; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    old_ifs=$IFS
    IFS=:
    for entry in $paths; do
        case "$entry" in
        '$ORIGIN' | '$ORIGIN/'*) ;;
        *) echo "$f: run-path entry \"$entry\" of \"$paths\" is not anchored at \$ORIGIN"; exit 1 ;;
        esac
    done
    IFS=$old_ifs
done

# Starts an installed program with LD_LIBRARY_PATH unset; its output is in
# $prefix/out. A loader failure ends the test.
run_installed() {
    status=0
    env -u LD_LIBRARY_PATH "$@" >"$prefix/out" 2>&1 </dev/null || status=$?
    if [ "$status" -eq 127 ] || grep -q "error while loading shared libraries" "$prefix/out"; then
        echo "$* did not start (status $status):"
        cat "$prefix/out"
        exit 1
    fi
}
expect_out() {
    grep -q -- "$1" "$prefix/out" || { echo "$2: \"$1\" not in its output:"; cat "$prefix/out"; exit 1; }
}
run_installed "$prefix/bin/framelens"
expect_out "Usage: FRAMELENS SOURCE" "framelens"
run_installed "$prefix/bin/firmpush" "-?"
expect_out "Usage: firmpush" "firmpush -?"
# kvsim on the installed sample catalogue: it detaches once its nodes are
# ready, and the control client stops it.
catalogue=$(find "$prefix" -path '*/kelvarin/sample.cat' | head -n 1)
[ -f "$catalogue" ] || { echo "sample.cat not installed under $prefix"; exit 1; }
mkdir "$root"
run_installed "$prefix/bin/kvsim" --devroot "$root" --catalogue "$catalogue"
[ "$status" -eq 0 ] || { echo "kvsim did not start (status $status):"; cat "$prefix/out"; exit 1; }
[ -S "$root/kvln" ] || { echo "kvsim serves no $root/kvln"; cat "$prefix/out"; exit 1; }
pid=$(cat "$root/kvsim.pid")
run_installed "$prefix/bin/kvsim" --devroot "$root" --control stop
[ "$status" -eq 0 ] || { echo "kvsim --control stop failed (status $status):"; cat "$prefix/out"; exit 1; }
# The driver ends once it has answered; the bound only keeps a lost stop
# from hanging the test.
tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] || { echo "kvsim $pid still runs after the stop"; exit 1; }
    sleep 0.1
done
rm -f "$root/kvsim.pid"
