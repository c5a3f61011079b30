#!/usr/bin/env bash
# Whole-process CPU per typed key on a large quest, beside geany: starts each
# program under Xvfb with a generated quest of each size, waits until it is
# idle, then types 40 keys (letters and Enter) at the top of the text, waits
# until idle again, goes to the end (Ctrl+End), and types the same 40 keys
# there. The CPU of the whole process (user + system, every thread) from the
# first key until idle, divided by 40, is the cost of a key: painting and the
# work done in pauses after typing (lists, highlights, the recovery copy) are
# included. Each typing is measured twice: until the program has been idle
# for a second (before the recovery copy, which waits two seconds after the
# last key: "no copy") and until it has been idle for ZAK_BENCH_IDLE seconds
# (the copy included: "all"). Then prints the ratios and checks the targets
# on the figures with everything included:
#   at the large size, zakedit's CPU per key <= 2 x geany's, at the top and at the end;
#   zakedit's CPU per key at the large size <= 1.5 x that at the small size.
#
# usage: bench/typing_per_key.sh [build-dir] [small MB] [large MB]
#   defaults: build 5 47
# environment: ZAK_BENCH_DISPLAY (default :96), ZAK_BENCH_TIMEOUT (seconds to
#   wait for idle, 600), ZAK_BENCH_IDLE (seconds without work that count as
#   idle at last, 3: longer than the pause before the recovery copy),
#   ZAK_BENCH_DELAY (milliseconds between keys, 60), ZAK_BENCH_MAP (1: zakedit
#   types with its map shown, View > Map, which follows every pause).
# Needs Xvfb and xdotool; openbox is used when present. geany is only the
# yardstick (apt-get install geany); without it the zakedit figures alone are printed.
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD=${1:-build}
SMALL=${2:-5}
LARGE=${3:-47}
DISPLAY_NO=${ZAK_BENCH_DISPLAY:-:96}
TIMEOUT=${ZAK_BENCH_TIMEOUT:-600}
IDLE=${ZAK_BENCH_IDLE:-3}
DELAY=${ZAK_BENCH_DELAY:-60}
MAP=${ZAK_BENCH_MAP:-0}
KEYS=40

. bench/xvfb_session.sh
zak_session typing_per_key "$BUILD" "$DISPLAY_NO" xdotool

# wait_idle <pid> [seconds]: waits until the process has used at most 2 ticks
# over the last seconds (IDLE unless given; a blinking caret costs a little)
# and prints its CPU ticks at the start of that stretch; "-1" when it ended,
# "timeout" after TIMEOUT.
wait_idle() {
    local pid=$1 window=${2:-$IDLE} start
    start=$(date +%s.%N)
    local -a times=() ticks=()
    while :; do
        sleep 0.1
        local now t
        now=$(date +%s.%N)
        t=$(cpu_ticks "$pid")
        if [ "$t" = -1 ]; then
            echo -1
            return
        fi
        times+=("$now")
        ticks+=("$t")
        local n=${#times[@]}
        local j=$((n - 1))
        while [ "$j" -gt 0 ] && awk -v a="${times[$j]}" -v b="$now" -v w="$window" 'BEGIN{exit !(b - a < w)}'; do
            j=$((j - 1))
        done
        if awk -v a="${times[$j]}" -v b="$now" -v w="$window" 'BEGIN{exit !(b - a >= w)}' \
            && [ $((t - ticks[j])) -le 2 ]; then
            echo "${ticks[$j]}"
            return
        fi
        if awk -v s="$start" -v b="$now" -v m="$TIMEOUT" 'BEGIN{exit !(b - s > m)}'; then
            echo timeout
            return
        fi
    done
}

# The keys: nine letters and Enter, four times.
KEY_LIST=()
for _ in 1 2 3 4; do KEY_LIST+=(a s d f g h j k l Return); done
[ ${#KEY_LIST[@]} = "$KEYS" ]

# type_keys <pid>: types the keys into the focused window and prints the CPU
# milliseconds per key until idle for a second and until idle at last ("-"
# when the program did not settle).
type_keys() {
    local pid=$1 before first after
    before=$(cpu_ticks "$pid")
    xdotool key --delay "$DELAY" "${KEY_LIST[@]}"
    first=$(wait_idle "$pid" 1)
    after=$(wait_idle "$pid")
    case "$first $after" in *-1* | *timeout*) echo "- -"; return ;; esac
    awk -v a="$after" -v f="$first" -v b="$before" -v hz="$TICK" -v k="$KEYS" \
        'BEGIN{printf "%.1f %.1f", (f - b) * 1000 / hz / k, (a - b) * 1000 / hz / k}'
}

# run <label> <command...>: starts the program, types at the top and at the
# end of its text, and prints "top_nocopy top_all end_nocopy end_all".
run() {
    local label=$1
    shift
    local home="$WORK/home_$label"
    rm -rf "$home"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
        "$@" >/dev/null 2>&1 &
    local pid=$!
    local top="- -" end="- -" idle win
    idle=$(wait_idle "$pid")
    if [ "$idle" != -1 ] && [ "$idle" != timeout ]; then
        win=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | tail -1 || true)
        if [ -n "$win" ]; then
            xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win" >/dev/null 2>&1 || true
            sleep 0.5
            if [ "$MAP" = 1 ] && [[ $label == zak* ]]; then
                xdotool key ctrl+m
                wait_idle "$pid" >/dev/null
            fi
            xdotool key ctrl+Home
            wait_idle "$pid" >/dev/null
            top=$(type_keys "$pid")
            xdotool key ctrl+End
            wait_idle "$pid" >/dev/null
            end=$(type_keys "$pid")
        fi
    fi
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$top $end"
}

HAVE_GEANY=0
command -v geany >/dev/null && HAVE_GEANY=1
[ "$HAVE_GEANY" = 1 ] || echo "(geany not installed: zakedit figures only)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b}'; }
declare -A R
printf 'CPU ms per key (%d keys, letters and Enter); zakedit: until idle for 1 s (no copy) and for %s s (all)%s\n' \
    "$KEYS" "$IDLE" "$([ "$MAP" = 1 ] && echo ', with its map shown')"
printf '%-5s %-7s | %-25s | %-25s | %-13s | %s\n' "MB" "file MB" "zakedit top: no copy/all" \
    "zakedit end: no copy/all" "geany top/end" "zakedit all / geany, top/end"
for mb in "$SMALL" "$LARGE"; do
    file="$WORK/quest_${mb}mb.qst"
    info=$("$BUILD/bin/make_quest" "$mb" "$file")
    bytes=${info%% bytes*}
    fmb=$(awk -v b="$bytes" 'BEGIN{printf "%.1f", b / 1048576}')
    read -r R[zn_top_$mb] R[z_top_$mb] R[zn_end_$mb] R[z_end_$mb] <<<"$(run "zak$mb" "$WORK/zak/zakedit" "$file")"
    R[g_top_$mb]="-"
    R[g_end_$mb]="-"
    if [ "$HAVE_GEANY" = 1 ]; then
        read -r _ R[g_top_$mb] _ R[g_end_$mb] <<<"$(run "geany$mb" geany --new-instance --no-msgwin \
            --config="$WORK/home_geany_cfg$mb" "$file")"
    fi
    printf '%-5s %-7s | %-25s | %-25s | %-13s | %s / %s\n' "$mb" "$fmb" \
        "${R[zn_top_$mb]} / ${R[z_top_$mb]}" "${R[zn_end_$mb]} / ${R[z_end_$mb]}" \
        "${R[g_top_$mb]} / ${R[g_end_$mb]}" \
        "$(ratio "${R[z_top_$mb]}" "${R[g_top_$mb]}")" "$(ratio "${R[z_end_$mb]}" "${R[g_end_$mb]}")"
done

status=0
check() { # <description> <value> <limit>
    if [ "$2" = "-" ]; then
        printf 'FAIL  %s: not measured\n' "$1"
        status=1
    elif awk -v v="$2" -v l="$3" 'BEGIN{exit !(v <= l)}'; then
        printf 'PASS  %s: %s <= %s\n' "$1" "$2" "$3"
    else
        printf 'FAIL  %s: %s > %s\n' "$1" "$2" "$3"
        status=1
    fi
}
echo
for at in top end; do
    check "per key at the $at, $LARGE MB / $SMALL MB" "$(ratio "${R[z_${at}_$LARGE]}" "${R[z_${at}_$SMALL]}")" 1.5
    if [ "$HAVE_GEANY" = 1 ]; then
        check "per key at the $at at $LARGE MB, zakedit / geany" "$(ratio "${R[z_${at}_$LARGE]}" "${R[g_${at}_$LARGE]}")" 2
    fi
done
# The same without the recovery copy's share, for information.
for at in top end; do
    printf 'info  no copy: per key at the %s, %s MB / %s MB: %s' "$at" "$LARGE" "$SMALL" \
        "$(ratio "${R[zn_${at}_$LARGE]}" "${R[zn_${at}_$SMALL]}")"
    [ "$HAVE_GEANY" = 1 ] && printf '; zakedit / geany at %s MB: %s' "$LARGE" \
        "$(ratio "${R[zn_${at}_$LARGE]}" "${R[g_${at}_$LARGE]}")"
    echo
done
exit $status
