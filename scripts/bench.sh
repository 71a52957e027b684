#!/usr/bin/env bash
# Runs the round-trip benchmarks interleaved, each beside the ping-pong it
# measures in the same process, the one-channel play beside the copy loop and
# a firmware piece beside its bare requests, several times, and prints the
# median of each ratio with the machine's load; then the counts per
# operation of the last run (context switches, wake-ups) and, with strace,
# the client's system calls per operation: two probe runs of different
# lengths under `strace -ff`, the difference of the client's calls divided
# by the difference of operations (set-up and exit cancel out; kvsim's and
# the ping-pong child's calls are left out).
#   scripts/bench.sh [BUILD_DIR [RUNS]]     defaults: build, 5
set -euo pipefail
dir=${1:-build}
runs=${2:-5}
b=$dir/bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
for i in $(seq 1 "$runs"); do
  "$b/bench_roundtrip" 20000 1 >"$out/rt.$i" 2>&1 || echo "bench_roundtrip run $i failed"
  "$b/bench_trunk" --benchmark_filter='BM_RawPingPong|BM_TsSgBit' >"$out/tk.$i" 2>&1 || echo "bench_trunk run $i failed"
  "$b/bench_isdn" 1000 >"$out/is.$i" 2>&1 || echo "bench_isdn run $i failed"
  "$b/bench_voice" 1 1 >"$out/pv.$i" 2>&1 || echo "bench_voice run $i failed"
  "$b/bench_download" >"$out/dl.$i" 2>&1 || echo "bench_download run $i failed"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

# The median of the values of "ratio NAME VALUE" lines across the runs.
median() {
  grep -h "^ratio $1 " "$out"/*.* | awk '{print $3}' | sort -n |
    awk '{v[NR]=$1} END {if (NR) printf "%.2f (of %d runs: %s)\n", v[int((NR+1)/2)], NR, join(v, NR); else print "none"}
         function join(a, n,   s, i) {for (i = 1; i <= n; ++i) s = s (i > 1 ? " " : "") a[i]; return s}'
}
echo
for name in kql_roundtrip vc_getlstat ATTK_TSSGBIT ISDN_cycle play_one_channel firmware_piece; do
  printf "%-16s %s\n" "$name" "$(median "$name")"
done
echo
echo "counts of the last run (per operation):"
grep -h "^counts" "$out/rt.$runs" "$out/is.$runs" || true
grep -hE "^BM_(RawPingPong|TsSgBit)" "$out/tk.$runs" || true
grep -h "^driver messages\|^journal on" "$out/is.$runs" || true

command -v strace >/dev/null || { echo "no strace: system calls not counted"; exit 0; }
# Client system calls per operation of one probe: KVBENCH_PROBE values.
syscalls() {
  local bin=$1 short=$2 long=$3 label=$4 n1 n2 c1 c2
  count() {
    local t
    t=$(mktemp -d "$out/st.XXXX")
    KVBENCH_PROBE=$1 strace -ff -o "$t/s" "$b/$bin" >"$t/stdout" 2>/dev/null || true
    local ops
    ops=$(awk '/^probe ops/ {print $3}' "$t/stdout")
    # Leave out the process that exec'ed kvsim: the probes fork no other
    # child, so what is left are the client's own threads.
    local total=0 f
    for f in "$t"/s.*; do
      grep -q 'execve(".*kvsim' "$f" && continue
      total=$((total + $(grep -c '^[a-z_0-9]*(' "$f" || true)))
    done
    echo "$ops $total"
  }
  read -r n1 c1 < <(count "$short")
  read -r n2 c2 < <(count "$long")
  awk -v a="$n1" -v b="$n2" -v x="$c1" -v y="$c2" -v l="$label" \
    'BEGIN {if (b > a) printf "syscalls %-20s %.1f per operation (client, strace -ff)\n", l, (y - x) / (b - a)}'
}
echo
syscalls bench_roundtrip lstat:500 lstat:1500 vc_getlstat
syscalls bench_roundtrip kql:500 kql:1500 kql_roundtrip
syscalls bench_trunk 500 1500 ATTK_TSSGBIT
syscalls bench_isdn 50 150 ISDN_cycle
