#!/usr/bin/env bash
# A quest changed from outside while it is open in the real program, on an X
# display (Xvfb with openbox), RUNS times (default 10); every run must end
# with the expected file contents:
#   1. unmodified: another program rewrites the file; the document reloads by
#      itself, so text typed next and saved lands in the new text;
#   2. modified: another program rewrites the file again; the program asks
#      once, Enter keeps the author's text (the default), Ctrl+S then writes it
#      without asking again;
#   3. deleted: the file is removed; the document keeps its text and Ctrl+S
#      writes it back.
# Usage: external_change.sh PROGRAM [RUNS]   (runs itself under xvfb-run)
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runs=${2:-10}
if [ -z "${ZAK_EXTERNAL_INNER:-}" ]; then
  export ZAK_EXTERNAL_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$program" "$runs"
fi
unset QT_QPA_PLATFORM
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do { kill "$p" && wait "$p"; } 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share LANG=C.UTF-8
mkdir -p "$HOME" "$tmp/work"
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & pids+=($!); sleep 0.5; fi

settings=("$(dirname "$program")/ZAKEdit.ini" "$XDG_CONFIG_HOME/ZAKEdit/ZAKEdit.ini")
W=$tmp/work
# Waits (up to 10 s) for a command to succeed.
waitfor() { for _ in $(seq 1 100); do "$@" && return 0; sleep 0.1; done; return 1; }
windows() { xdotool search --onlyvisible --pid "$APP" --name 'ZAKEdit$' 2>/dev/null | wc -l; }
contents() { tr -d '\r' <"$1" | tr '\n' '|'; }
launch() {
  mkdir -p "$XDG_CONFIG_HOME/ZAKEdit"
  for s in "${settings[@]}"; do
    printf '[Main]\r\nLanguage=english.lng\r\n[Options]\r\nCheckVersion=0\r\nAutoSave=0\r\n' >"$s" 2>/dev/null
  done
  "$program" "$@" >"$tmp/app.log" 2>&1 &
  APP=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --pid $APP --name 'ZAKEdit$' 2>/dev/null | head -1)
  xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID" 2>/dev/null
  sleep 0.3
}
finish() { kill $APP 2>/dev/null; wait $APP 2>/dev/null; }
# Writes the file as another program would: a new file renamed over it.
rewrite() { printf "$2" >"$1.new" && mv "$1.new" "$1"; }

run() {
  local q=$W/quest.qst got
  printf ':start\r\npln Hello\r\nend\r\n' >"$q"
  launch "$q"
  rewrite "$q" ':start\r\npln changed outside\r\nend\r\n'
  sleep 0.8
  [ "$(windows)" = 1 ] || { finish; echo "FAIL a question for an unmodified document"; return; }
  xdotool key ctrl+Home; xdotool type --delay 20 '; mine '
  xdotool key ctrl+s; sleep 0.4
  got=$(contents "$q")
  [ "$got" = "; mine :start|pln changed outside|end|" ] || { finish; echo "FAIL reload: got=$got"; return; }

  xdotool type --delay 20 'again '
  sleep 0.3
  rewrite "$q" ':start\r\npln second change\r\nend\r\n'
  waitfor bash -c "[ \"\$(xdotool search --onlyvisible --pid $APP --name 'ZAKEdit\$' | wc -l)\" -ge 2 ]" \
    || { finish; echo "FAIL no question for a modified document"; return; }
  sleep 0.2
  xdotool key Return
  waitfor bash -c "[ \"\$(xdotool search --onlyvisible --pid $APP --name 'ZAKEdit\$' | wc -l)\" = 1 ]" \
    || { finish; echo "FAIL the question stayed"; return; }
  xdotool windowactivate --sync "$WID" 2>/dev/null
  xdotool key ctrl+s; sleep 0.4
  got=$(contents "$q")
  [ "$got" = "; mine again :start|pln changed outside|end|" ] || { finish; echo "FAIL keep mine: got=$got"; return; }

  rm "$q"
  sleep 0.8
  xdotool key ctrl+s; sleep 0.4
  [ -f "$q" ] && got=$(contents "$q") || got=missing
  [ "$(windows)" = 1 ] || { finish; echo "FAIL a question after the file was deleted"; return; }
  finish
  [ "$got" = "; mine again :start|pln changed outside|end|" ] && echo ok || echo "FAIL deleted: got=$got"
}

failed=0
for i in $(seq 1 "$runs"); do
  line=$(run)
  echo "run $i: $line"
  [[ $line == ok* ]] || failed=1
done
exit $failed
