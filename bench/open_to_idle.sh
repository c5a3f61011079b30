#!/usr/bin/env bash
# Whole-process cost of opening a big quest: starts zakedit (and, for
# comparison, geany) under Xvfb with a generated quest of each size and
# measures from launch until the process has been idle for a second: CPU
# seconds (user + system), wall seconds and peak memory (VmHWM). Then prints
# the ratios and checks the targets:
#   at the largest size, zakedit's CPU <= 2 x geany's and peak <= 1.5 x geany's;
#   zakedit's CPU per MB at the largest size <= 1.5 x that at the smallest.
#
# usage: bench/open_to_idle.sh [build-dir] [sizes in MB...]
#   defaults: build 5 20 47
# environment: ZAK_BENCH_DISPLAY (default :97, a display no other X server uses), ZAK_BENCH_TIMEOUT (seconds, 600).
# Needs Xvfb; openbox is used when present. geany is only the yardstick
# (apt-get install geany); without it the zakedit figures alone are printed.
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD=${1:-build}
shift || true
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(5 20 47)
DISPLAY_NO=${ZAK_BENCH_DISPLAY:-:97}
TIMEOUT=${ZAK_BENCH_TIMEOUT:-600}

. bench/xvfb_session.sh
zak_session open_to_idle "$BUILD" "$DISPLAY_NO"

peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# measure <label> <command...>: prints "cpu_s wall_s peak_mib" of one run.
# Idle: over the last second the process used at most 2 ticks (a blinking
# caret costs a little); the figures are those at the start of that second.
measure() {
    local label=$1
    shift
    local home="$WORK/home_$label"
    rm -rf "$home"
    mkdir -p "$home"
    local start
    start=$(date +%s.%N)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" "$@" >/dev/null 2>&1 &
    local pid=$!
    local -a times=() ticks=()
    local result=""
    while :; do
        sleep 0.1
        local now t
        now=$(date +%s.%N)
        t=$(cpu_ticks "$pid")
        if [ "$t" = -1 ]; then
            result="exited"
            break
        fi
        times+=("$now")
        ticks+=("$t")
        local n=${#times[@]}
        # The sample one second back.
        local j=$((n - 1))
        while [ "$j" -gt 0 ] && awk -v a="${times[$j]}" -v b="$now" 'BEGIN{exit !(b - a < 1.0)}'; do
            j=$((j - 1))
        done
        if awk -v a="${times[$j]}" -v b="$now" 'BEGIN{exit !(b - a >= 1.0)}' \
            && [ $((t - ticks[j])) -le 2 ] && [ "$t" -gt 0 ]; then
            result=$(awk -v c="${ticks[$j]}" -v hz="$TICK" -v s="$start" -v w="${times[$j]}" -v p="$(peak_kb "$pid")" \
                'BEGIN{printf "%.2f %.2f %.0f", c / hz, w - s, p / 1024}')
            break
        fi
        if awk -v s="$start" -v b="$now" -v m="$TIMEOUT" 'BEGIN{exit !(b - s > m)}'; then
            result=$(awk -v c="$t" -v hz="$TICK" -v p="$(peak_kb "$pid")" -v m="$TIMEOUT" \
                'BEGIN{printf ">%.2f >%d %.0f", c / hz, m, p / 1024}')
            break
        fi
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$result"
}

HAVE_GEANY=0
command -v geany >/dev/null && HAVE_GEANY=1
[ "$HAVE_GEANY" = 1 ] || echo "(geany not installed: zakedit figures only)"

printf '%-6s %-8s %-9s | %-28s | %-28s | %s\n' "MB" "lines" "file MB" "zakedit cpu s / wall s / MiB" \
    "geany cpu s / wall s / MiB" "ratio cpu / mem"
declare -A ZCPU ZMEM GCPU GMEM FMB
for mb in "${SIZES[@]}"; do
    file="$WORK/quest_${mb}mb.qst"
    info=$("$BUILD/bin/make_quest" "$mb" "$file")
    bytes=${info%% bytes*}
    lines=$(echo "$info" | awk '{print $3}')
    fmb=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b / 1048576}')
    FMB[$mb]=$fmb
    z=$(measure "zak$mb" "$WORK/zak/zakedit" "$file")
    read -r zc zw zm <<<"$z"
    ZCPU[$mb]=$zc
    ZMEM[$mb]=$zm
    g="- - -"
    ratio="-"
    if [ "$HAVE_GEANY" = 1 ]; then
        g=$(measure "geany$mb" geany --new-instance --no-msgwin --config="$WORK/home_geany_cfg$mb" "$file")
        read -r gc gw gm <<<"$g"
        GCPU[$mb]=$gc
        GMEM[$mb]=$gm
        ratio=$(awk -v a="$zc" -v b="$gc" -v c="$zm" -v d="$gm" \
            'BEGIN{gsub(">", "", a); gsub(">", "", b); printf "%.2f / %.2f", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0)}')
    fi
    printf '%-6s %-8s %-9s | %-28s | %-28s | %s\n' "$mb" "$lines" "$fmb" "$z" "$g" "$ratio"
done

# Targets, for the largest and smallest sizes of this run.
first=${SIZES[0]}
last=${SIZES[${#SIZES[@]} - 1]}
status=0
check() { # <description> <value> <limit>
    if awk -v v="$2" -v l="$3" 'BEGIN{gsub(">", "", v); exit !(v <= l)}'; then
        printf 'PASS  %s: %s <= %s\n' "$1" "$2" "$3"
    else
        printf 'FAIL  %s: %s > %s\n' "$1" "$2" "$3"
        status=1
    fi
}
per_mb() { awk -v c="$1" -v m="$2" 'BEGIN{gsub(">", "", c); printf "%.4f", c / m}'; }
echo
if [ "$first" != "$last" ]; then
    a=$(per_mb "${ZCPU[$last]}" "${FMB[$last]}")
    b=$(per_mb "${ZCPU[$first]}" "${FMB[$first]}")
    echo "zakedit CPU per MB: ${b} s at ${FMB[$first]} MB, ${a} s at ${FMB[$last]} MB"
    check "CPU per MB at $last MB / at $first MB" "$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')" 1.5
fi
if [ "$HAVE_GEANY" = 1 ]; then
    check "CPU to idle at $last MB, zakedit / geany" \
        "$(awk -v a="${ZCPU[$last]}" -v b="${GCPU[$last]}" 'BEGIN{gsub(">", "", a); printf "%.2f", (b > 0 ? a / b : 0)}')" 2
    check "peak memory at $last MB, zakedit / geany" \
        "$(awk -v a="${ZMEM[$last]}" -v b="${GMEM[$last]}" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')" 1.5
fi
exit $status
