#!/usr/bin/env bash
# Sets bench_interpreter's arithmetic loop beside Lua 5.4 running the same loop (a while with an
# add, a compare and a branch) on this machine, in one run: both rates in loop iterations per
# second and their ratio. Installs Debian's lua5.4 when it is missing.
#   bench/compare_lua.sh [path/to/bench_interpreter]   (default: build/bench/bench_interpreter)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$here/build/bench/bench_interpreter}"
reps="${REPS:-5}"

if [ ! -x "$bench" ]; then
  echo "compare_lua: $bench not found; build it first (./run build)" >&2
  exit 1
fi
if ! command -v lua5.4 >/dev/null 2>&1; then
  echo "compare_lua: installing lua5.4"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "compare_lua: lua5.4 is missing and there is no sudo" >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lua5.4 >/dev/null ||
    { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null &&
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lua5.4 >/dev/null; }
fi

# The median of REPS runs of Google Benchmark's loops/s counter.
engine_rate="$(VEL_HEADLESS=1 "$bench" --benchmark_filter='^BM_InterpreterArithmeticLoop$' \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
  awk '/"name": "BM_InterpreterArithmeticLoop_median"/ { m = 1 } m && /"loops\/s"/ { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }')"
if [ -z "$engine_rate" ]; then
  echo "compare_lua: no loops/s figure from $bench" >&2
  exit 1
fi

# The same loop in Lua, timed the same way: the median of REPS runs.
lua_rate="$(lua5.4 - "$reps" <<'LUA'
local reps = tonumber(arg[1])
local n = 50000000
local rates = {}
for r = 1, reps do
  local t0 = os.clock()
  local i = 0
  while i < n do i = i + 1 end
  rates[r] = n / (os.clock() - t0)
end
table.sort(rates)
print(string.format("%.0f", rates[(reps + 1) // 2]))
LUA
)"

awk -v e="$engine_rate" -v l="$lua_rate" 'BEGIN {
  printf "interpreter: %.1f M loop iterations/s\n", e / 1e6
  printf "lua 5.4:     %.1f M loop iterations/s\n", l / 1e6
  printf "ratio:       %.2fx (interpreter / lua)\n", e / l
}'
