#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a desktop
# application: program and data, the .desktop file (desktop-file-validate), the
# MIME type for *.qst (built with update-mime-database), the icons, and the
# installed program starting and showing its window (under Xvfb when it is
# installed, else on the offscreen platform).
# Usage: check_install.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zakedit bin/zaktool share/zakedit/languages/english.lng share/zakedit/languages/russian.lng \
         share/zakedit/help/zakedit-en.html share/zakedit/help/zakedit-ru.html \
         share/applications/zakedit.desktop share/mime/packages/zakedit.xml \
         share/icons/hicolor/scalable/apps/zakedit.svg share/icons/hicolor/16x16/apps/zakedit.png \
         share/icons/hicolor/32x32/apps/zakedit.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/zakedit" ] || fail "bin/zakedit cannot be run"
echo "ok: files installed"

desktop=$prefix/share/applications/zakedit.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'MimeType=text/x-zak-quest;' "$desktop" || fail "the desktop file does not name text/x-zak-quest"
grep -qx 'Icon=zakedit' "$desktop" || fail "the desktop file does not name the icon"
echo "ok: desktop-file-validate"

out=$(update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database refused the MIME file: $out"
grep -qx 'text/x-zak-quest text/plain' "$prefix/share/mime/subclasses" || fail "text/x-zak-quest is no text/plain"
grep -qx 'text/x-zak-quest:\*\.qst' "$prefix/share/mime/globs" || fail "*.qst is not text/x-zak-quest"
[ -f "$prefix/share/mime/text/x-zak-quest.xml" ] || fail "no text/x-zak-quest.xml"
echo "ok: MIME type text/x-zak-quest"

head -c 5 "$prefix/share/icons/hicolor/scalable/apps/zakedit.svg" | grep -q '<svg' || fail "the SVG icon is not SVG"
for size in 16 32; do
  file=$prefix/share/icons/hicolor/${size}x${size}/apps/zakedit.png
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file is not PNG"
done
echo "ok: icons"

# The installed program, in a home of its own, with a quest to open.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
mkdir -p "$HOME"
printf ':start\r\npln Hello\r\nend\r\n' >"$tmp/hello.qst"
log=$tmp/zakedit.log
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && [ "${ZAK_INSTALL_CHECK_OFFSCREEN:-}" != 1 ]; then
  # xvfb-run runs this script's second half on a display of its own.
  export ZAK_PROGRAM=$prefix/bin/zakedit ZAK_QUEST=$tmp/hello.qst ZAK_LOG=$log
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -u
    unset QT_QPA_PLATFORM
    "$ZAK_PROGRAM" "$ZAK_QUEST" >"$ZAK_LOG" 2>&1 &
    p=$!
    for i in $(seq 1 100); do
      # A mapped window of the program with its title (not the hidden leader window).
      w=$(xdotool search --onlyvisible --pid $p --name "^ZAKEdit\$" 2>/dev/null | head -1)
      if [ -n "$w" ]; then
        xdotool getwindowgeometry "$w"
        [ -n "${ZAK_SHOT:-}" ] && sleep 1 && import -window root "$ZAK_SHOT"
        kill $p; exit 0
      fi
      kill -0 $p 2>/dev/null || { echo "the program ended"; exit 1; }
      sleep 0.1
    done
    kill $p; exit 1' || { cat "$log" >&2; fail "the installed program showed no window"; }
  echo "ok: the installed program shows its window (Xvfb)"
else
  QT_QPA_PLATFORM=offscreen "$prefix/bin/zakedit" "$tmp/hello.qst" >"$log" 2>&1 &
  pid=$!
  sleep 3
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "the installed program ended"; }
  echo "ok: the installed program runs (offscreen)"
fi
