# Sourced by the whole-process benchmarks under Xvfb (open_to_idle.sh,
# typing_per_key.sh): checks what they need, makes a work folder that goes
# (with every process listed in PIDS) when the script ends or is stopped, puts
# a copy of zakedit and its data there (so that it starts with default
# settings and writes none beside the build), starts an X server on
# DISPLAY_NO (and openbox when present), and reads a process's CPU ticks.
#
# zak_session <script name> <build dir> <display> [tool...]
# sets WORK, PIDS, DISPLAY, TICK; zakedit is "$WORK/zak/zakedit".
zak_session() {
    local name=$1 build=$2 display=$3
    shift 3
    local tool
    for tool in Xvfb awk "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 2; }
    done
    [ -x "$build/bin/zakedit" ] && [ -x "$build/bin/make_quest" ] || {
        echo "$name: build zakedit and make_quest in $build first" >&2
        exit 2
    }
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/zak_$name.XXXXXX")
    PIDS=()
    trap zak_session_end EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$WORK/zak"
    cp "$build/bin/zakedit" "$WORK/zak/"
    cp -r "$build/bin/data" "$WORK/zak/data"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    PIDS+=($!)
    sleep 1
    export DISPLAY=$display
    if command -v openbox >/dev/null; then
        HOME="$WORK" openbox >/dev/null 2>&1 &
        PIDS+=($!)
        sleep 1
    fi
    TICK=$(getconf CLK_TCK)
}

zak_session_end() {
    local p
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$WORK"
}

# cpu_ticks <pid>: user + system ticks of the whole process, -1 when it is gone.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
