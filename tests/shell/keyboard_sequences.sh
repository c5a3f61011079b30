#!/usr/bin/env bash
# Fast keyboard sequences through the real program on an X display (Xvfb with
# openbox), each run RUNS times (default 10); every run must end with the
# expected file contents:
#   seq1  start with a file, Ctrl+F at once, a word, Enter, a replacement, F3,
#         a second replacement, Ctrl+S, while the start-up version check runs;
#   seq2  type, Alt+E, Enter on the first item (Undo), type, Ctrl+S;
#   seq3  two files, Ctrl+F4 closes the second, typing lands in the first.
# The version check runs only in a build whose home page is a real address; to
# see it during seq1, configure a build with
#   -DZAK_HOME_PAGE=http://127.0.0.1:18722/
# and this script serves that page (slowly, 0.3 s) itself; each seq1 line says
# whether the check's captions were seen.
# Usage: keyboard_sequences.sh PROGRAM [RUNS]   (runs itself under xvfb-run)
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runs=${2:-10}
if [ -z "${ZAK_KEYS_INNER:-}" ]; then
  export ZAK_KEYS_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$program" "$runs"
fi
unset QT_QPA_PLATFORM
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do { kill "$p" && wait "$p"; } 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share LANG=C.UTF-8
mkdir -p "$HOME" "$tmp/www" "$tmp/work"
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & pids+=($!); sleep 0.5; fi

# The home page the check reads: an old version, so the check ends with "no news".
echo '<html><p>ZAKEdit v.0.0.1</p></html>' >"$tmp/www/index.html"
python3 - "$tmp/www" <<'EOF' >/dev/null 2>&1 &
import http.server, sys, time
class Slow(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        time.sleep(0.3)
        super().do_GET()
    def log_message(self, *a): pass
http.server.ThreadingHTTPServer(("127.0.0.1", 18722),
    lambda *a, **k: Slow(*a, directory=sys.argv[1], **k)).serve_forever()
EOF
pids+=($!)

# The settings live beside the program when its folder is writable, else in
# the configuration folder; both get a fresh file for every run.
settings=("$(dirname "$program")/ZAKEdit.ini" "$XDG_CONFIG_HOME/ZAKEdit/ZAKEdit.ini")
W=$tmp/work
launch() {
  mkdir -p "$XDG_CONFIG_HOME/ZAKEdit"
  for s in "${settings[@]}"; do
    printf '[Main]\r\nLanguage=english.lng\r\n[Options]\r\nCheckVersion=1\r\nAutoSave=0\r\n' >"$s" 2>/dev/null
  done
  T0=$(date +%s.%N)
  "$program" "$@" >"$tmp/app.log" 2>&1 &
  APP=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --pid $APP --name 'ZAKEdit$' 2>/dev/null | head -1)
  [ -z "$WID" ] && WID=$(timeout 20 xdotool search --sync --onlyvisible --name 'ZAKEdit$' | head -1)
  xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID" 2>/dev/null
}
finish() { sleep 0.8; kill $APP 2>/dev/null; wait $APP 2>/dev/null; }
since() { python3 -c "import time; print(round(time.time()-$T0,2))"; }
until_t() { python3 -c "import time; time.sleep(max(0,$T0+$1-time.time()))"; }
contents() { tr -d '\r' <"$1" | tr '\n' '|'; }

seq1() {
  printf 'alpha beta\r\ngamma beta\r\nend\r\n' >$W/s1.qst
  launch $W/s1.qst
  (for _ in $(seq 1 40); do xdotool getwindowname "$WID" 2>/dev/null; sleep 0.1; done | sort -u >"$tmp/titles") &
  local sampler=$!
  # Ctrl+F before the check starts (2 s after the start), Enter while it runs.
  until_t 1.7
  xdotool key ctrl+f; sleep 0.15
  xdotool type --delay 60 beta; until_t 2.4; xdotool key Return
  xdotool type --delay 60 XX; xdotool key F3
  xdotool type --delay 60 YY
  sleep 0.3; xdotool key ctrl+s
  wait $sampler
  finish
  local seen=no got
  grep -q 'Checking for a new version' "$tmp/titles" && seen=yes
  got=$(contents $W/s1.qst)
  [ "$got" = "alpha XX|gamma YY|end|" ] && echo "ok (check seen: $seen)" || echo "FAIL got=$got (check seen: $seen)"
}
seq2() {
  printf 'start\r\n' >$W/s2.qst
  launch $W/s2.qst
  sleep 0.3
  xdotool key ctrl+End; xdotool type --delay 60 abc; sleep 0.2
  xdotool key alt+e; sleep 0.4
  xdotool key Return; sleep 0.2
  xdotool type --delay 60 Z; xdotool key ctrl+s
  finish
  local got; got=$(contents $W/s2.qst)
  [ "$got" = "start|Z" ] && echo ok || echo "FAIL got=$got"
}
seq3() {
  printf 'first\r\n' >$W/a.qst; printf 'second\r\n' >$W/b.qst
  launch $W/a.qst $W/b.qst
  sleep 0.3
  xdotool key ctrl+F4; sleep 0.1
  xdotool type --delay 60 Q; xdotool key ctrl+s
  finish
  local a b; a=$(contents $W/a.qst); b=$(contents $W/b.qst)
  [ "$a" = "Qfirst|" ] && [ "$b" = "second|" ] && echo ok || echo "FAIL a=$a b=$b"
}

failed=0
for s in ${SEQS:-seq1 seq2 seq3}; do
  for i in $(seq 1 "$runs"); do
    line=$($s)
    echo "$s run $i: $line"
    [[ $line == ok* ]] || failed=1
  done
done
exit $failed
