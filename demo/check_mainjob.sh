#!/usr/bin/env bash
# Runs the main job on a build folder and checks its exit status, the key
# lines of its output, and that it left no temporary folder or driver behind.
#   check_mainjob.sh MAINJOB_SCRIPT BUILD_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 MAINJOB_SCRIPT BUILD_DIR" >&2; exit 2; }
out=$(bash "$1" "$2" 2>&1)
status=$?
printf '%s\n' "$out"
fail=0
if [ "$status" -ne 0 ]; then
  echo "check: the main job ended with status $status" >&2
  fail=1
fi
expect=(
  'kvrn_demo: vcxxB1C1 is driver handle 2'
  'kvrn_demo: open count of vcxxB1C1 is 1 '
  'kvrn_demo:   board vcxxB1: voice board \(device type 0x101000\), product 144, 4 channels, firmware 0x00040201'
  'kvrn_demo:   board vcxxB1: serial number KV0000001'
  'kvrn_demo:   channel vcxxB1C1: voice channel \(device type 0x101100\), channel 1 of board vcxxB1, state 1'
  'kvrn_demo:   channel vcxxB2C4: voice channel \(device type 0x101100\), channel 4 of board vcxxB2'
  'kvrn_demo:   vc_comtest\(vcxxB1C1\): the channel answers'
  'kvrn_demo:   vc_getlstat\(vcxxB1C1\): line status 0x08, on hook; hook state 0 \(on hook\)'
  'kvrn_demo:   vc_wink\(vcxxB1C1\) synchronous: done in .* ms, state 1'
  'kvrn_demo:   a second wink while the first runs: refused, last error 9 \(Device busy\)'
  'kvrn_demo:   kq_waitevt: event 136 \(wink done\) on vcxxB1C1 after .* ms, error 0, state 1'
  'kvrn_demo:   vc_set_ringcnt\(vcxxB1C1, 3\): ring count now 3'
  'kvrn_demo:   vc_set_ringcnt\(vcxxB1C1, 70000\): refused, last error 6 \(Parameter error\), ring count stays 3'
  'kvrn_demo:   a second vc_open\(vcxxB1C1\): refused, errno 16 '
  'kvrn_demo:   vc_wink\(vcxxB1\) on a board: refused, last error 6 \(Parameter error\)'
  'kvrn_demo: closing 10 voice devices'
  'kvrn_demo: all closed; voice devices still open in this process: 0'
  'kvrn_demo: voice step done \(0 failures\)'
  '[0-9]+ Kelvarin Boards Successfully Installed'
  'CT1/24 +\(CCM 340\) Download.*\.\. runtime Firmware Version 2\.10 Production$'
  'VX4/24 +\(CorvelCard 300\) Download.*\.\. runtime Firmware Version 2\.10 Production$'
  'QVN1/24 +\(PCI [0-9A-F]+\) Download.*\.\. runtime Firmware Version 2\.10 Production$'
  'VX12/24 +\(QLX 7\) Download.*\.\. runtime Firmware Version 2\.10 Production$'
  '    slotplan 64 busroute -v$'
  'kvrn_demo:   Family instance [0-9]+: CORVEL4SPAN$'
  'kvrn_demo:     Board instance [0-9]+: CT1/24, board id 340, serial number KVM00340, loaded \(2\)$'
  'kvrn_demo:     Board instance [0-9]+: VX4/24, board id 300, serial number KVC00300, loaded \(2\)$'
  'kvrn_demo:     Board instance [0-9]+: QVN1/24, board id [0-9A-F]+, serial number KVP00002, loaded \(2\)$'
  'kvrn_demo:     Board instance [0-9]+: VX12/24, board id 7, serial number KVQ00007, loaded \(2\)$'
  'kvrn_demo:       firmware runtime version 2\.10; 24 Channels of Voice \+ 24 T-1 Interfaces$'
  'kvrn_demo:       memory 0xFE000000, port 0x[0-9A-F]+, interrupt 11, PCI slot 4; devices v1,v8,l0,l0$'
  'kvrn_demo: store step done$'
  'kvrn_demo: vc_open\(vcxxB1\) and its 4 channels: opened'
  'kvrn_demo: voxcfg step done \(0 failures\)'
  'kvrn_demo:   vcxxB1C1 transmits on slot 0, vcxxB1C2 on slot 2; each listens to the other'
  'kvrn_demo:   vcxxB1C2: event 134, call status 17 \(tone on\), template 300'
  'kvrn_demo:   vcxxB1C2: event 134, call status 18 \(tone off\), template 300'
  'kvrn_demo:   vcxxB1C2 collected "2580#": reason 0x40, termination 7'
  'kvrn_demo:   vcxxB1C2 collected "1234": reason 0x1, termination 1'
  'kvrn_demo:   vc_dial\(vcxxB1C1, "5551234", VC_CALLP\): call-analysis result 10 \(connected\)'
  'kvrn_demo:   vcxxB1C2 collected "5551234": reason 0x100, termination 9'
  'kvrn_demo: channel step done \(0 failures\)'
  'kvrn_demo:   first vc_open\(vcxxB1C1\) applied the tone-set file: vc_TSFStatus\(\) 0, disconnect tone 1, dial-tone debounce 350'
  'kvrn_demo: tone-set step done'
  'kvrn_demo:   vc_playwav\(tone.wav, 8 kHz mu-law\): complete, termination 0x0, 2000 bytes'
  'kvrn_demo:   vc_playvox\(prompt.vox, 6 kHz ADPCM\): complete, termination 0x0, 3000 bytes'
  'kvrn_demo:   vc_recwav\(recorded.wav, 8 kHz mu-law, maximum time 50 x 10 ms\): complete, termination 0x20, '
  'kvrn_demo:   recorded file: .* format tag 0x0007, 1 channel, 8000 Hz, data size [0-9]{4}$'
  'kvrn_demo:   play and record step done'
  'kvrn_demo:   board tkiB1: trunk board \(device type 0x102000\), 24 time slots, looped to tkiB2'
  'kvrn_demo:   opened 24 time slots of tkiB1 and 24 of tkiB2'
  'kvrn_demo:   tkiB1T2    sends 0x3; tkiB2T2    receives 0x3'
  'kvrn_demo: trunk step done \(0 failures\)'
  'kvrn_demo:   ISDN line tkiB1T1 \(interface 1\): B channel 0 \(in service\), D channel 0'
  'kvrn_demo:   ISDN line tkiB1T2 \(interface 1\): B channel 0 \(in service\), D channel 0'
  'kvrn_demo: ISDN step done \(0 failures\)'
  'kvrn_demo:   tkiB1T1 calls 5551234: offered on tkiB2T1 for 5551234'
  'kvrn_demo:   tkiB2T1 answered: tkiB1T1 connected'
  'kvrn_demo:   tkiB1T1 dropped: tkiB2T1 disconnected, error 0x210'
  'kvrn_demo:   both sides released the call'
  'kvrn_demo:   trace of tkiB1T1.s D channel: [0-9]+ bytes in '
  '== framelens: the listing of the calling board.s D-channel trace'
  ' +SETUP\(0x05\)'
  'CALL CONNECT\(0x07\)'
  ' +CALL DISCONNECT\(0x45\)'
  'RELEASE\(0x4d\)'
  'kvrn_demo: ISDN call step done \(0 failures\)'
  'kvrn_demo:   offered for 5551234: accepted and answered through the line.s table'
  'kvrn_demo:   far end: connected'
  'kvrn_demo:   ucis_DropCall in mode 0: done in under a second'
  'kvrn_demo:   ucis_ReleaseCall: done in under a second'
  'kvrn_demo:     UCEV_DETECTED \(0x857\): line device [0-9]+, call reference 0x0, 28 data bytes'
  'kvrn_demo:     UCEV_OFFERED \(0x824\): line device [0-9]+, call reference 0x[0-9A-F]+, 28 data bytes'
  'kvrn_demo:     UCEV_RELEASECALL \(0x859\): '
  'kvrn_demo: generic call-control step done \(0 failures\)'
  '== main job done'
)
for e in "${expect[@]}"; do
  if ! grep -Eq -- "^$e" <<<"$out"; then
    echo "check: no line matching: $e" >&2
    fail=1
  fi
done
# What an operator must not see: the time-slot program not found, the
# store not created, a board that does not say which firmware it runs.
refuse=(
  'Error executing execv'
  'WARNING: Coffer storage for Cardminder was not created'
  'Firmware Version 0\.00'
  'firmware .* version 0\.00'
)
for e in "${refuse[@]}"; do
  if grep -Eq -- "$e" <<<"$out"; then
    echo "check: a line matching: $e" >&2
    fail=1
  fi
done
# Every board the download reports, and every board of the store, runs the
# downloaded firmware's version.
reported=$(grep -Ec 'Download.*\.\. runtime Firmware Version 2\.10 Production$' <<<"$out")
stored=$(grep -Ec '^kvrn_demo:       firmware runtime version 2\.10; ' <<<"$out")
if [ "$reported" -ne 4 ] || [ "$stored" -ne 4 ]; then
  echo "check: $reported boards reported and $stored stored with version 2.10, 4 expected" >&2
  fail=1
fi
# The job's store is removed at its end: none of the keys it named is left.
keys=$(sed -n 's|^kvrn_demo: store at .* removed, keys \(.*\)$|\1|p' <<<"$out")
if [ -z "$keys" ]; then
  echo "check: the store's removal not shown" >&2
  fail=1
fi
for key in $keys; do
  if ipcs -m -s 2>/dev/null | grep -qiw -- "$key"; then
    echo "check: the store's key $key is still in use" >&2
    fail=1
  fi
done
# The job's own temporary root, as it printed it, must be gone, and with it
# the driver (its pid was printed too).
work=$(sed -n 's|^kvsim running (pid [0-9]*), nodes in \(.*\)/dev$|\1|p' <<<"$out")
pid=$(sed -n 's|^kvsim running (pid \([0-9]*\)).*|\1|p' <<<"$out")
if [ -z "$work" ] || [ -e "$work" ]; then
  echo "check: temporary root '${work}' not named or left behind" >&2
  fail=1
fi
# A driver that has exited may stay a zombie until its reaper gets to it.
alive() {
  [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$pid/stat" 2>/dev/null
}
for _ in $(seq 20); do
  alive || break
  sleep 0.1
done
if alive; then
  echo "check: kvsim (pid $pid) still running" >&2
  fail=1
fi
exit "$fail"
