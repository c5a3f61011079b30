#!/usr/bin/env bash
# The recovery journal through the real program on an X display (Xvfb with
# openbox): text typed into a quest is in a recovery copy a few seconds later;
# text typed after that copy goes to the copy's edit file (the copy itself is
# not written again); after kill -9 the next start asks once, Enter (Restore
# all, the default) restores both, the quest file itself never changes, and the
# old copies are gone.
# Usage: kill9_recovery.sh PROGRAM   (runs itself under xvfb-run)
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ -z "${ZAK_KILL9_INNER:-}" ]; then
  export ZAK_KILL9_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program"
fi
unset QT_QPA_PLATFORM
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do { kill -9 "$p" && wait "$p"; } 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share LANG=C.UTF-8
mkdir -p "$HOME"
recovery=$XDG_DATA_HOME/ZAKEdit/recovery
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & pids+=($!); sleep 0.5; fi

quest=$tmp/quest.qst
printf ':start\r\npln Hello\r\nend\r\n' >"$quest"
original=$(md5sum <"$quest")

# Waits (up to 15 s) for a command to succeed.
waitfor() { for _ in $(seq 1 150); do "$@" && return 0; sleep 0.1; done; return 1; }
copies() { find "$recovery" -name 'd*.zrc' 2>/dev/null; }
editFiles() { find "$recovery" -name 'd*.zre' 2>/dev/null; }
# An edit file with at least $1 edits (one a typed character).
editsWritten() { local f; for f in $(editFiles); do [ "$(grep -aEc 'E [0-9]+ [0-9]+ [0-9]+ [0-9]+$' "$f")" -ge "$1" ] && return 0; done; return 1; }
copyHolds() { local f; for f in $(copies); do grep -q "$1" "$f" && return 0; done; return 1; }

"$program" "$quest" >"$tmp/first.log" 2>&1 & first=$!; pids+=($first)
waitfor xdotool search --onlyvisible --name 'ZAKEdit$' >/dev/null || fail "no window"
wid=$(xdotool search --onlyvisible --name 'ZAKEdit$' | head -1)
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
sleep 0.5
xdotool type --delay 30 'pln typed before the kill '
typed=$(date +%s.%N)
waitfor copyHolds 'typed before the kill' || fail "no recovery copy within 15 s of typing"
echo "copy written $(awk "BEGIN { print $(date +%s.%N) - $typed }") s after the last key (polled every 0.1 s)"
firstCopy=$(md5sum <"$(copies | head -1)")
xdotool type --delay 30 'and after the copy '
waitfor editsWritten 19 || fail "no edits appended within 15 s of typing"
[ "$(md5sum <"$(copies | head -1)")" = "$firstCopy" ] || fail "the full copy was written again for a few keys"
{ kill -9 "$first" && wait "$first"; } 2>/dev/null || true
[ "$(md5sum <"$quest")" = "$original" ] || fail "the quest file was written"
killed=$(ls -d "$recovery"/s* | head -1)

"$program" >"$tmp/second.log" 2>&1 & second=$!; pids+=($second)
# The question box is a second top-level window of the program.
waitfor bash -c '[ "$(xdotool search --onlyvisible --name "ZAKEdit\$" | wc -l)" -ge 2 ]' || fail "no question at the second start"
sleep 0.5
[ -n "${ZAK_SHOT:-}" ] && import -window root "$ZAK_SHOT"
xdotool key Return
waitfor bash -c "[ ! -e '$killed' ]" || fail "the killed run's copies were not taken"
waitfor copyHolds 'typed before the kill' || fail "the restored document has no copy of its own"
copyHolds 'typed before the kill and after the copy' || fail "the edits after the copy were not restored"
[ "$(md5sum <"$quest")" = "$original" ] || fail "the quest file was written by the restore"
kill -0 "$second" || fail "the second run ended"
grep -q "$quest" "$(copies | head -1)" || fail "the restored copy lost the quest's path"
echo "ok: typed text (a copy and the edits after it) survived kill -9 and was restored into $quest (file unchanged)"
