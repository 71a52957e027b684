#!/usr/bin/env bash
# The main job on simulated boards: a temporary KVRN_ROOT and KVRN_DEVROOT,
# kvsim with the sample catalogue, the driver tools, firmpush on the
# simulated boards (the records it publishes in a shared store of the job's
# own read back), the demo application (a raw bind and round trip, then
# voice boards and channels through the voice library, two channels joined
# on the bus, trunk, ISDN and call-control steps), then kvsim is stopped,
# the store and everything else removed, also when a step fails.
#   scripts/mainjob.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
kvsim=$build/platform/sim/kvsim
demo=$build/demo/kvrn_demo
slotplan=$build/platform/slotplan/slotplan
for f in "$kvsim" "$demo" "$build/boardplan/boardplan" "$build/tools/drvwake/drvwake" "$build/demo/kvrn_ucis_demo" \
         "$slotplan"; do
  [ -x "$f" ] || { echo "mainjob: $f is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/kvrn-main-XXXXXX)
export KVRN_ROOT=$work/root
export KVRN_DEVROOT=$work/dev
mkdir -p "$KVRN_ROOT/usr/kelvarin/cfg" "$KVRN_ROOT/usr/kelvarin/data" \
         "$KVRN_ROOT/usr/kelvarin/log" "$KVRN_ROOT/usr/kelvarin/bin" "$KVRN_DEVROOT"

store=""
cleanup() {
  if [ -n "$store" ]; then KVRNCFGPATH=$store "$demo" --store-remove || true; fi
  if [ -f "$KVRN_DEVROOT/kvsim.pid" ]; then
    # The pid first: a stopping driver removes its pid file.
    pid=$(cat "$KVRN_DEVROOT/kvsim.pid" 2>/dev/null || true)
    "$kvsim" --devroot "$KVRN_DEVROOT" --control stop >/dev/null 2>&1 || true
    for _ in $(seq 50); do
      [ -f "$KVRN_DEVROOT/kvsim.pid" ] || break
      sleep 0.1
    done
    if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== kvsim: simulated boards of $src/platform/sim/sample.cat"
"$kvsim" --devroot "$KVRN_DEVROOT" --catalogue "$src/platform/sim/sample.cat"
echo "kvsim running (pid $(cat "$KVRN_DEVROOT/kvsim.pid")), nodes in $KVRN_DEVROOT"

status=0
# The driver tools' installation: two modules of the generic driver, their
# device files and vector list, and start and stop scripts that say so.
drvtools=$build/tools
cfgdir=$KVRN_ROOT/usr/kelvarin/cfg
gn_state() { echo "gn state: $("$kvsim" --devroot "$KVRN_DEVROOT" --control "gn state")"; }
printf '# file module module-flag parameter\n1 vox sram 1 7\n1 tki tkim 1 3\n' > "$cfgdir/.mastercfg"
printf 'tkiB1 24 0 T d0000 1000 0 SPAN\n' > "$cfgdir/.voxcfg"
printf 'tkiB2 24\n' > "$cfgdir/.tkicfg"
printf 'sram 2 DEFAULT\nsram 5 LOCATOR\n' > "$cfgdir/.veclist"
for f in vox tki; do
  printf '#!/bin/sh\necho "  %s module started"\n' "$f" > "$cfgdir/.${f}startcmd"
  printf '#!/bin/sh\necho "  %s module stopped"\n' "$f" > "$cfgdir/.${f}stopcmd"
  chmod 755 "$cfgdir/.${f}startcmd" "$cfgdir/.${f}stopcmd"
done
echo "== drvwake: start the generic driver with its two modules"
"$drvtools/drvwake/drvwake" || status=1
gn_state

echo "== firmpush: read the sample board configuration and show the board records"
cp "$src/uses/firmpush/sample/kelvarin.cfg" "$KVRN_ROOT/usr/kelvarin/cfg/kelvarin.cfg"
"$build/uses/firmpush/src/firmpush" -CO -Db || status=1
echo  # firmpush ends its last line without a line end

echo "== boardplan: write a board configuration from a file of answers, then firmpush reads it"
boardplan=$build/boardplan/boardplan
mkdir -p "$work/plan/usr/kelvarin/cfg" "$work/plan/usr/kelvarin/data" "$work/plan/usr/kelvarin/log"
# Intro, no E-type boards, no PCI E-type boards, two D-type boards at the
# offered addresses, then the summary confirmed.
printf '\n0\n0\n2\n\n\ny\n' > "$work/plan/answers"
if TERM=dumb KVRN_ROOT=$work/plan "$boardplan" -cd < "$work/plan/answers" > "$work/plan/screen"; then
  grep -A20 'All Boards' "$work/plan/usr/kelvarin/cfg/kelvarin.cfg"
  KVRN_ROOT=$work/plan "$build/uses/firmpush/src/firmpush" -CO -Db || status=1
  echo
else
  tail -20 "$work/plan/screen"; echo "mainjob: boardplan failed"; status=1
fi

echo "== firmpush: find the boards of the simulated port and memory driver"
mkdir -p "$work/found/usr/kelvarin/cfg" "$work/found/usr/kelvarin/data" "$work/found/usr/kelvarin/log" \
         "$work/found/usr/kelvarin/bin"
# The time-slot program firmpush runs after the download: the stand-in,
# which notes each run in the stand-ins' journal.
install -m 755 "$slotplan" "$work/found/usr/kelvarin/bin/slotplan"
export KVRN_QN5_JOURNAL=$work/found/standins.journal
# The shared store firmpush publishes the boards in: the configuration
# folder's location, or a spare folder when another store (of a test running
# beside the job) holds the keys that location names.
for candidate in "$work/found/usr/kelvarin/cfg" "$work"/store{1..9}; do
  mkdir -p "$candidate"
  if KVRNCFGPATH=$candidate "$demo" --store-claim; then store=$candidate; break; fi
done
[ -n "$store" ] || { echo "mainjob: no store location with free keys"; status=1; }
cat > "$work/found/usr/kelvarin/cfg/kelvarin.cfg" <<'CFG'
[Firmpush - All Boards]
  BusType              = TDBUS
  PCMEncoding          = ULAW
  CCMPorts             = 340
  QLXAddress           = D8000
  CorvelCardAddress    = D0000
  CorvelCardPorts      = 300
CFG
echo 11 > "$work/found/usr/kelvarin/cfg/.qlxirq"  # the locator boards' interrupt
# Firmware to download: the boot file (a 69-byte header naming a 256-byte
# image), the boot-loader extension (a boot-loader file, type 3, version
# 1.40) and one runtime file for all boards (-F; type 0, version 2.10, which
# each board reports once it has taken the file), each a header record
# (length, type, format 1.00, "arin", version words, build) and bytes after it.
fw=$work/found/usr/kelvarin/data
mkdir -p "$fw"
{ printf '\x45\x00\x03\x00\x01arin\x00\x00\x50\x01\x01\x00'; head -c 48 /dev/zero
  printf '\x00\x00\x00\x01\x00\x01'; head -c 256 /dev/zero | tr '\0' '\132'; } > "$fw/kindler.bin"
{ printf '\x0f\x00\x03\x00\x01arin\x00\x00\x40\x01\x01\x00'; head -c 3000 /dev/zero | tr '\0' '\125'; } \
  > "$fw/kindler.fwl"
{ printf '\x0f\x00\x00\x00\x01arin\x00\x00\x10\x02\x00\x00'; head -c 20000 /dev/zero | tr '\0' '\252'; } \
  > "$fw/runtime.fwl"
KVRN_ROOT=$work/found KVRNCFGPATH=$store "$build/uses/firmpush/src/firmpush" -F runtime.fwl || status=1
echo
[ -s "$KVRN_DEVROOT/gpio.journal" ] || { echo "mainjob: no request in the port driver's journal"; status=1; }
echo "  time-slot program runs:"
sed -n 's/^slotplan /    slotplan /p' "$KVRN_QN5_JOURNAL" 2>/dev/null
grep -q '^slotplan ' "$KVRN_QN5_JOURNAL" 2>/dev/null || { echo "mainjob: slotplan did not run"; status=1; }
unset KVRN_QN5_JOURNAL

echo "== demo: the store records firmpush published, read back through libcoffer"
KVRNCFGPATH=$store "$demo" --store || status=1

echo "== demo: the voice boards and channels firmpush named in .voxcfg"
"$demo" --voxcfg "$work/found/usr/kelvarin/cfg/.voxcfg" || status=1
echo "== busroute: bus transmit slots for the voice channels of that .voxcfg, from slot 1100"
KVRN_ROOT=$work/found TRACE=1 "$drvtools/busroute/busroute" -v -b 1100 -c 64 || status=1
echo "  .sctsbase: $(cat "$work/found/usr/kelvarin/cfg/.sctsbase" 2>/dev/null || echo none)"
echo "== drvknob: start the shared-RAM module and its boards, then stop them"
"$drvtools/drvknob/drvknob" start || status=1
gn_state
"$drvtools/drvknob/drvknob" stop || status=1
gn_state

echo "== demo: bind, command, round trip"
"$demo" vcxxB1C1 tkiB1T1 || status=1

echo "== demo: voice boards and channels"
"$demo" --voice vcxxB1 vcxxB2 || status=1

echo "== demo: two voice channels on the bus: a tone, a dial, digits collected"
"$demo" --channels vcxxB1C1 vcxxB1C2 || status=1

echo "== demo: a WAVE and a VOX file played, a WAVE file recorded"
mkdir -p "$work/media"
"$demo" --media vcxxB1C2 "$work/media" || status=1

echo "== demo: tone-set file applied at the first voice open"
mkdir -p "$work/tmp"
# A sanitized build's dlopen interceptor hides libvcxx's run path from the
# loader; there the library's folder is named on LD_LIBRARY_PATH.
if grep -q '^KVRN_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  TMPDIR=$work/tmp LD_LIBRARY_PATH=$build/tones${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    "$demo" --tones vcxxB1C1 || status=1
else
  TMPDIR=$work/tmp "$demo" --tones vcxxB1C1 || status=1
fi

echo "== demo: a T1 board's time slots and their signalling bits"
"$demo" --trunk tkiB1 tkiB2 || status=1

echo "== demo: a generated tone learned and classified"
"$demo" --learn vcxxB1C2 "$work/media" || status=1

echo "== demo: two ISDN lines and their B- and D-channel states"
"$demo" --isdn tkiB1T1 tkiB1T2 || status=1

echo "== demo: an ISDN call between two looped lines: offered, answered, dropped, released under a trace"
mkdir -p "$work/isdn"
if "$demo" --isdncall tkiB1T1 tkiB2T1 "$work/isdn/call.trace"; then
  echo "== framelens: the listing of the calling board's D-channel trace"
  # framelens writes its work file to the current folder.
  (cd "$work/isdn" && "$build/framelens/framelens" call.trace call.res > /dev/null) || status=1
  cat "$work/isdn/call.res" || status=1
else
  status=1
fi

echo "== ucis: the stand-in core answers a call from the far end through the generic call-control adapter"
# The far-end program is built with the tests.
far_end=$build/tests/ucis/ucis_sim_far_end
if [ -x "$far_end" ]; then
  "$build/demo/kvrn_ucis_demo" "$build/ucis/libucis.so.1" :N_tkiB1T1:P_ISDN "$far_end" tkiB2T1 || status=1
else
  echo "  skipped: $far_end is not built"
fi

echo "== drvhalt: run the stop scripts and stop the generic driver"
"$drvtools/drvhalt/drvhalt" || status=1
gn_state

if [ "$status" -eq 0 ]; then
  echo "== main job done"
else
  echo "== main job FAILED"
fi
exit "$status"
