#!/usr/bin/env bash
# CPU (all threads, % of one core) and peak RSS of a program under an X display over a window
# of seconds, after it has settled: measure.sh <settle s> <window s> <program> [args...]
# DISPLAY must be set (e.g. Xvfb :99 & DISPLAY=:99).
set -euo pipefail
settle="$1"; window="$2"; shift 2
"$@" > /tmp/measure.$$.out 2>&1 &
pid=$!
sleep "$settle"
tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
a=$(cpu); t0=$(date +%s.%N)
sleep "$window"
b=$(cpu); t1=$(date +%s.%N)
threads=$(awk '/^Threads:/{print $2}' "/proc/$pid/status")
hwm=$(awk '/^VmHWM:/{print $2}' "/proc/$pid/status")
kill -9 "$pid" 2>/dev/null || true  # SIGTERM asks the player first (a box)
wait "$pid" 2>/dev/null || true
awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v tick="$tick" -v th="$threads" -v hwm="$hwm" \
  'BEGIN { printf "cpu %.2f%% of one core, %d threads, peak RSS %.1f MB\n", 100 * (b - a) / tick / (t1 - t0), th, hwm / 1024 }'
grep -a "presenting" /tmp/measure.$$.out | head -2 || true
rm -f /tmp/measure.$$.out
