#!/usr/bin/env bash
# Sets bench_interpreter's arithmetic loop beside Lua 5.4 running the same loop (a while with an
# add, a compare and a branch) on this machine, in one run: both rates in loop iterations per
# second and their ratio. Installs Debian's lua5.4 when it is missing.
#   bench/compare_lua.sh [path/to/bench_interpreter]   (default: build/bench/bench_interpreter)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bench="${1:-$here/build/bench/bench_interpreter}"
reps="${REPS:-7}"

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

# Rounds alternate the two, so both see the same machine; each rate is the median of REPS.
engine_once() {
  VEL_HEADLESS=1 "$bench" --benchmark_filter='^BM_InterpreterArithmeticLoop$' --benchmark_format=json 2>/dev/null |
    awk '/"loops\/s"/ { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }'
}
lua_once() {
  lua5.4 - <<'LUA'
local n = 50000000
local t0 = os.clock()
local i = 0
while i < n do i = i + 1 end
print(string.format("%.0f", n / (os.clock() - t0)))
LUA
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

engine_rates="" lua_rates=""
for _ in $(seq "$reps"); do
  e="$(engine_once)"
  if [ -z "$e" ]; then
    echo "compare_lua: no loops/s figure from $bench" >&2
    exit 1
  fi
  engine_rates+="$e"$'\n'
  lua_rates+="$(lua_once)"$'\n'
done
engine_rate="$(printf '%s' "$engine_rates" | median)"
lua_rate="$(printf '%s' "$lua_rates" | median)"

awk -v e="$engine_rate" -v l="$lua_rate" 'BEGIN {
  printf "interpreter: %.1f M loop iterations/s\n", e / 1e6
  printf "lua 5.4:     %.1f M loop iterations/s\n", l / 1e6
  printf "ratio:       %.2fx (interpreter / lua)\n", e / l
}'
